// Tile layer data: every encoding and compression decodes to the same gids,
// and corrupt, truncated or over-long data is an error.
#include <gtest/gtest.h>
#include <zlib.h>
#include <zstd.h>

#include <string>
#include <vector>

#include "modules/tiled/tmx.h"

namespace velmoran::tiled {
namespace tmx_data_cases {

// Six gids, 24 bytes once packed. Gid 0 is the empty cell, 0xFFFF spans two bytes, and the flip
// flags sit in the high bits, so a decoder that drops them or parses into a signed 32-bit number
// can't return this list.
const std::vector<std::uint32_t> kGids = {0, 1, 2, 3 | kFlipHorizontal, 0xFFFF, 7 | kFlipDiagonal};

// Packs each gid low byte first, the order TMX uses for binary layer data, whatever the host's own
// byte order: 0xFFFF becomes FF FF 00 00.
std::string to_bytes(const std::vector<std::uint32_t>& gids) {
  std::string out;
  for (std::uint32_t g : gids) {
    for (int i = 0; i < 4; ++i) out.push_back(static_cast<char>((g >> (8 * i)) & 0xFF));
  }
  return out;
}

// Standard padded base64. The full 24 bytes give 32 symbols without padding; 20 bytes leave two
// over and end in one '=', 28 leave one over and end in two.
std::string base64(const std::string& in) {
  static const char* a = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  std::string out;
  std::size_t i = 0;
  // Written as i + 2 < size because size - 2 is unsigned and would wrap on inputs shorter than two
  // bytes.
  for (; i + 2 < in.size(); i += 3) {
    // Without the uint8_t casts a negative char would be sign-extended, set bits above the 24 used
    // here and push v >> 18 past the 64 symbols.
    const std::uint32_t v = (std::uint8_t(in[i]) << 16) | (std::uint8_t(in[i + 1]) << 8) | std::uint8_t(in[i + 2]);
    out += {a[v >> 18], a[(v >> 12) & 63], a[(v >> 6) & 63], a[v & 63]};
  }
  if (i + 1 == in.size()) {
    const std::uint32_t v = std::uint8_t(in[i]) << 16;
    out += {a[v >> 18], a[(v >> 12) & 63], '=', '='};
  } else if (i + 2 == in.size()) {
    const std::uint32_t v = (std::uint8_t(in[i]) << 16) | (std::uint8_t(in[i + 1]) << 8);
    out += {a[v >> 18], a[(v >> 12) & 63], a[(v >> 6) & 63], '='};
  }
  return out;
}

// The window bits choose the wrapper as well as the window: 15 writes a zlib stream, and adding 16
// writes a gzip one.
std::string deflate_with(const std::string& in, int window_bits) {
  z_stream zs{};
  deflateInit2(&zs, Z_BEST_COMPRESSION, Z_DEFLATED, window_bits, 8, Z_DEFAULT_STRATEGY);
  // Room for the worst case lets a single deflate call with Z_FINISH complete the stream;
  // total_out then trims the unused tail.
  std::string out(deflateBound(&zs, in.size()) + 32, '\0');
  zs.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(in.data()));
  zs.avail_in = in.size();
  zs.next_out = reinterpret_cast<Bytef*>(out.data());
  zs.avail_out = out.size();
  deflate(&zs, Z_FINISH);
  out.resize(zs.total_out);
  deflateEnd(&zs);
  return out;
}

std::string zstd_compress(const std::string& in) {
  std::string out(ZSTD_compressBound(in.size()), '\0');
  out.resize(ZSTD_compress(out.data(), out.size(), in.data(), in.size(), 3));
  return out;
}

// Hides zlib's global function of the same name inside this namespace. A method it doesn't know
// returns the bytes unchanged.
std::string compress(const std::string& raw, const std::string& method) {
  if (method == "zlib") return deflate_with(raw, 15);
  if (method == "gzip") return deflate_with(raw, 15 + 16);
  if (method == "zstd") return zstd_compress(raw);
  return raw;
}

TEST(TileLayerData, EveryEncodingDecodesTheSameGids) {
  struct Case {
    const char* encoding;
    const char* compression;
    std::string text;
  };
  const std::string raw = to_bytes(kGids);
  // The line breaks and spaces around the csv and base64 texts imitate an editor's layout, and the
  // decoder has to skip them.
  std::vector<Case> cases = {
      {"csv", "", "0,1,2,\n" + std::to_string(3 | kFlipHorizontal) + ",65535," + std::to_string(7 | kFlipDiagonal) + "\n"},
      {"base64", "", "\n   " + base64(raw) + "\n  "},
      {"base64", "zlib", base64(compress(raw, "zlib"))},
      {"base64", "gzip", base64(compress(raw, "gzip"))},
      {"base64", "zstd", base64(compress(raw, "zstd"))},
  };
  for (const Case& c : cases) {
    auto gids = decode_layer_data(c.encoding, c.compression, c.text, kGids.size());
    ASSERT_TRUE(gids) << c.encoding << "/" << c.compression << ": " << gids.error();
    EXPECT_EQ(*gids, kGids) << c.encoding << "/" << c.compression;
  }
}

TEST(TileLayerData, ZstdOfSeveralFramesDecodes) {
  const std::string raw = to_bytes(kGids);
  // Splits after two gids. A decoder that stops at the end of the first frame would return 2 of
  // the 6.
  const std::string two = zstd_compress(raw.substr(0, 8)) + zstd_compress(raw.substr(8));
  auto gids = decode_layer_data("base64", "zstd", base64(two), kGids.size());
  ASSERT_TRUE(gids) << gids.error();
  EXPECT_EQ(*gids, kGids);
}

TEST(TileLayerData, CorruptTruncatedOrWrongLengthDataIsAnError) {
  const std::string raw = to_bytes(kGids);
  const std::size_t cells = kGids.size();
  std::string zlib = compress(raw, "zlib");
  std::string corrupt_zlib = zlib;
  // XOR with a nonzero value is certain to change the byte. Indexes 4 and 5 lie past the two-byte
  // zlib header, so the header still looks right and the damage has to be found in the stream.
  corrupt_zlib[4] = static_cast<char>(corrupt_zlib[4] ^ 0x5A);
  corrupt_zlib[5] = static_cast<char>(corrupt_zlib[5] ^ 0xA5);
  std::string zstd = compress(raw, "zstd");
  std::string corrupt_zstd = zstd;
  corrupt_zstd[0] = 'X';  // bad magic number
  struct Case {
    const char* what;
    const char* encoding;
    const char* compression;
    std::string text;
    // The number of gids the layer expects, which is how well-formed data of the wrong length gets
    // caught.
    std::size_t cells;
  };
  // Several cases are right except for one thing. 4294967296 is one more than 32 bits hold; 23
  // bytes are not a whole number of gids; in "AAAAA" the fifth symbol carries 6 bits, too few for
  // a byte. The garbage follows a complete frame of the right length, so it shows only if the
  // decoder looks beyond that frame.
  const std::vector<Case> cases = {
      {"csv short", "csv", "", "1,2,3", cells},
      {"csv long", "csv", "", "1,2,3,4,5,6,7", cells},
      {"csv not a number", "csv", "", "1,2,x,4,5,6", cells},
      {"csv negative", "csv", "", "1,2,-3,4,5,6", cells},
      {"csv overflow", "csv", "", "1,2,4294967296,4,5,6", cells},
      {"csv empty item", "csv", "", "1,,3,4,5,6", cells},
      {"base64 short", "base64", "", base64(raw.substr(0, raw.size() - 4)), cells},
      {"base64 long", "base64", "", base64(raw + "abcd"), cells},
      {"base64 odd length", "base64", "", base64(raw.substr(0, raw.size() - 1)), cells},
      {"base64 bad character", "base64", "", "AAAA*AAA", cells},
      {"base64 truncated symbol", "base64", "", "AAAAA", 1},
      {"zlib truncated", "base64", "zlib", base64(zlib.substr(0, zlib.size() / 2)), cells},
      {"zlib corrupt", "base64", "zlib", base64(corrupt_zlib), cells},
      {"zlib too long", "base64", "zlib", base64(compress(raw + raw, "zlib")), cells},
      {"zlib too short", "base64", "zlib", base64(compress(raw.substr(0, 8), "zlib")), cells},
      {"gzip given zlib data", "base64", "gzip", base64(zlib), cells},
      {"zstd truncated", "base64", "zstd", base64(zstd.substr(0, zstd.size() - 3)), cells},
      {"zstd corrupt", "base64", "zstd", base64(corrupt_zstd), cells},
      {"zstd too long", "base64", "zstd", base64(compress(raw + raw, "zstd")), cells},
      {"zstd too short", "base64", "zstd", base64(compress(raw.substr(0, 8), "zstd")), cells},
      {"zstd trailing garbage", "base64", "zstd", base64(zstd + "garbage!"), cells},
      {"unknown compression", "base64", "lzma", base64(raw), cells},
      {"unknown encoding", "hex", "", "00", cells},
      {"compressed csv", "csv", "zlib", "1,2,3,4,5,6", cells},
  };
  for (const Case& c : cases) {
    auto gids = decode_layer_data(c.encoding, c.compression, c.text, c.cells);
    EXPECT_FALSE(gids) << c.what;
  }
}

}  // namespace tmx_data_cases
}  // namespace velmoran::tiled
