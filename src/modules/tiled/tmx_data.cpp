// Decoding of tile layer data: CSV and base64, the latter uncompressed or
// compressed with zlib, gzip or zstd. Output sizes are bounded by the layer
// size before anything is decompressed, so a corrupt or hostile stream can
// neither overrun a buffer nor grow one without limit.
#include <zlib.h>
#include <zstd.h>

#include <array>
#include <charconv>
#include <cstring>

#include "modules/tiled/tmx.h"

namespace velmoran::tiled {
namespace {

Expected<std::vector<std::uint8_t>> decode_base64(std::string_view text) {
  static const auto table = [] {
    std::array<std::int8_t, 256> t{};
    t.fill(-1);
    const char* alphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    for (int i = 0; i < 64; ++i) t[static_cast<unsigned char>(alphabet[i])] = static_cast<std::int8_t>(i);
    return t;
  }();
  std::vector<std::uint8_t> out;
  out.reserve(text.size() / 4 * 3);
  std::uint32_t acc = 0;
  int bits = 0;
  std::size_t padding = 0;
  std::size_t symbols = 0;
  for (char c : text) {
    if (c == ' ' || c == '\n' || c == '\r' || c == '\t') continue;
    if (c == '=') {
      ++padding;
      ++symbols;
      continue;
    }
    if (padding > 0) return fail("invalid base64 data: text after padding");
    const std::int8_t v = table[static_cast<unsigned char>(c)];
    if (v < 0) return fail("invalid base64 data: unexpected character");
    ++symbols;
    acc = (acc << 6) | static_cast<std::uint32_t>(v);
    bits += 6;
    if (bits >= 8) {
      bits -= 8;
      out.push_back(static_cast<std::uint8_t>((acc >> bits) & 0xFF));
    }
  }
  if (padding > 2 || (padding > 0 && symbols % 4 != 0)) return fail("invalid base64 data: bad padding");
  if (padding == 0 && symbols % 4 == 1) return fail("invalid base64 data: truncated");
  return out;
}

// Inflates a zlib (window_bits 15) or gzip (31) stream into exactly `expected` bytes.
Expected<std::vector<std::uint8_t>> inflate_exact(const std::vector<std::uint8_t>& in, std::size_t expected,
                                                  int window_bits, const char* what) {
  std::vector<std::uint8_t> out(expected);
  z_stream zs{};
  if (inflateInit2(&zs, window_bits) != Z_OK) return fail(std::string("can't start ") + what + " decompression");
  zs.next_in = const_cast<Bytef*>(in.data());
  zs.avail_in = static_cast<uInt>(in.size());
  zs.next_out = out.data();
  zs.avail_out = static_cast<uInt>(out.size());
  int rc = inflate(&zs, Z_FINISH);
  std::size_t produced = out.size() - zs.avail_out;
  if (rc == Z_BUF_ERROR && zs.avail_out == 0) {
    // Output is full: the stream is complete only if nothing more comes out.
    std::uint8_t probe = 0;
    zs.next_out = &probe;
    zs.avail_out = 1;
    rc = inflate(&zs, Z_FINISH);
    if (zs.avail_out == 0) rc = Z_DATA_ERROR + 1000;  // more data than the layer holds
  }
  inflateEnd(&zs);
  if (rc == Z_DATA_ERROR + 1000) return fail(std::string(what) + " layer data is longer than the layer");
  if (rc != Z_STREAM_END) {
    if (rc == Z_BUF_ERROR) return fail(std::string(what) + " layer data is truncated");
    return fail(std::string("corrupt ") + what + " layer data");
  }
  if (produced != expected) return fail(std::string(what) + " layer data is shorter than the layer");
  return out;
}

Expected<std::vector<std::uint8_t>> zstd_exact(const std::vector<std::uint8_t>& in, std::size_t expected) {
  std::vector<std::uint8_t> out(expected);
  ZSTD_DStream* ds = ZSTD_createDStream();
  if (ds == nullptr) return fail("can't start zstd decompression");
  ZSTD_inBuffer input{in.data(), in.size(), 0};
  ZSTD_outBuffer output{out.data(), out.size(), 0};
  std::string error;
  std::size_t rc = 1;
  // Several frames may follow one another: decode while anything moves.
  for (;;) {
    const std::size_t in_before = input.pos;
    const std::size_t out_before = output.pos;
    rc = ZSTD_decompressStream(ds, &output, &input);
    if (ZSTD_isError(rc)) {
      error = std::string("corrupt zstd layer data: ") + ZSTD_getErrorName(rc);
      break;
    }
    if (output.pos == output.size) {
      // The layer is full: whatever the stream still yields is too much.
      std::uint8_t probe = 0;
      ZSTD_outBuffer extra{&probe, 1, 0};
      const std::size_t probe_from = input.pos;
      const std::size_t r2 = ZSTD_decompressStream(ds, &extra, &input);
      if (ZSTD_isError(r2)) {
        error = std::string("corrupt zstd layer data: ") + ZSTD_getErrorName(r2);
        break;
      }
      if (extra.pos > 0) {
        error = "zstd layer data is longer than the layer";
        break;
      }
      // A probe that read input has started another frame, which must end.
      if (input.pos != probe_from) rc = r2;
    }
    if (input.pos == input.size && rc == 0) break;
    if (input.pos == in_before && output.pos == out_before) break;
  }
  ZSTD_freeDStream(ds);
  if (!error.empty()) return fail(error);
  if (input.pos != input.size) return fail("corrupt zstd layer data: data after the layer");
  if (rc != 0) return fail("zstd layer data is truncated");
  if (output.pos != expected) return fail("zstd layer data is shorter than the layer");
  return out;
}

std::string_view trim(std::string_view s) {
  while (!s.empty() && std::strchr(" \t\r\n", s.front()) != nullptr) s.remove_prefix(1);
  while (!s.empty() && std::strchr(" \t\r\n", s.back()) != nullptr) s.remove_suffix(1);
  return s;
}

Expected<std::vector<std::uint32_t>> decode_csv(std::string_view text, std::size_t cells) {
  std::vector<std::uint32_t> gids;
  gids.reserve(cells);
  text = trim(text);
  if (text.empty()) {
    if (cells == 0) return gids;
    return fail("csv layer data has 0 tiles, expected " + std::to_string(cells));
  }
  std::size_t start = 0;
  while (start <= text.size()) {
    std::size_t comma = text.find(',', start);
    if (comma == std::string_view::npos) comma = text.size();
    std::string_view item = trim(text.substr(start, comma - start));
    // Tiled ends every row with a comma and a line break, except the last one.
    if (item.empty() && comma == text.size()) break;
    std::uint32_t gid = 0;
    auto [ptr, ec] = std::from_chars(item.data(), item.data() + item.size(), gid);
    if (item.empty() || ec != std::errc() || ptr != item.data() + item.size()) {
      return fail("invalid csv layer data: '" + std::string(item) + "'");
    }
    if (gids.size() == cells) return fail("csv layer data has more tiles than the layer");
    gids.push_back(gid);
    start = comma + 1;
  }
  if (gids.size() != cells) {
    return fail("csv layer data has " + std::to_string(gids.size()) + " tiles, expected " + std::to_string(cells));
  }
  return gids;
}

}  // namespace

Expected<std::vector<std::uint32_t>> decode_layer_data(std::string_view encoding, std::string_view compression,
                                                       std::string_view text, std::size_t cells) {
  if (encoding == "csv") {
    if (!compression.empty()) return fail("compressed csv layer data is not supported");
    return decode_csv(text, cells);
  }
  if (encoding != "base64") return fail("unsupported layer encoding '" + std::string(encoding) + "'");
  auto raw = decode_base64(trim(text));
  if (!raw) return fail(raw.error());
  const std::size_t expected = cells * 4;
  std::vector<std::uint8_t> bytes;
  if (compression.empty()) {
    bytes = std::move(*raw);
  } else if (compression == "zlib") {
    auto r = inflate_exact(*raw, expected, 15, "zlib");
    if (!r) return fail(r.error());
    bytes = std::move(*r);
  } else if (compression == "gzip") {
    auto r = inflate_exact(*raw, expected, 15 + 16, "gzip");
    if (!r) return fail(r.error());
    bytes = std::move(*r);
  } else if (compression == "zstd") {
    auto r = zstd_exact(*raw, expected);
    if (!r) return fail(r.error());
    bytes = std::move(*r);
  } else {
    return fail("unsupported layer compression '" + std::string(compression) + "'");
  }
  if (bytes.size() != expected) {
    return fail("layer data has " + std::to_string(bytes.size()) + " bytes, expected " + std::to_string(expected));
  }
  std::vector<std::uint32_t> gids(cells);
  for (std::size_t i = 0; i < cells; ++i) {
    const std::uint8_t* b = bytes.data() + i * 4;
    gids[i] = static_cast<std::uint32_t>(b[0]) | (static_cast<std::uint32_t>(b[1]) << 8) |
              (static_cast<std::uint32_t>(b[2]) << 16) | (static_cast<std::uint32_t>(b[3]) << 24);
  }
  return gids;
}

}  // namespace velmoran::tiled
