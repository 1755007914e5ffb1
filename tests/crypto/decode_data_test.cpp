// The module-report decoder: zlib stream in, UTF-8 text out.
#include "crypto/decode_data.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <string>
#include <vector>

namespace velmoran::crypto {
namespace {

using ByteString = std::vector<std::uint8_t>;

// windowBits 15: zlib (RFC 1950); -15: raw DEFLATE; 31: gzip.
ByteString compress(std::string_view text, int window_bits = 15, int level = 6) {
  // Zeroed fields also leave the allocator pointers null, which makes zlib use its own allocator.
  z_stream s{};
  EXPECT_EQ(deflateInit2(&s, level, Z_DEFLATED, window_bits, 8, Z_DEFAULT_STRATEGY), Z_OK);
  // `deflateBound` gives the largest size the output can take, so one `deflate` call with Z_FINISH
  // is enough to end the stream. The unused rest is cut off afterwards by `total_out`.
  ByteString out(deflateBound(&s, text.size()) + 32);
  s.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(text.data()));
  s.avail_in = static_cast<uInt>(text.size());
  s.next_out = out.data();
  s.avail_out = static_cast<uInt>(out.size());
  EXPECT_EQ(deflate(&s, Z_FINISH), Z_STREAM_END);
  out.resize(s.total_out);
  deflateEnd(&s);
  return out;
}

ByteString with(ByteString bytes, std::initializer_list<std::uint8_t> extra) {
  bytes.insert(bytes.end(), extra);
  return bytes;
}

ByteString without_last(ByteString bytes) {
  bytes.pop_back();
  return bytes;
}

ByteString flipped(ByteString bytes, std::size_t at) {
  // XOR with a nonzero mask changes the byte whatever its value. `at` must lie inside the bytes.
  bytes[at] ^= 0x55;
  return bytes;
}

TEST(DecodeData, InflatesZlibStreamsOfValidText) {
  const std::string report = R"({"modules":["a.dll","b.dll"],"hash":"0f3c"})";
  // The literal is split after \x9F because the following "e" is a hexadecimal digit and would be
  // read as part of the escape.
  const std::string multibyte = "Gr\xC3\xBC\xC3\x9F" "e \xF0\x9F\x8E\xAE \xE2\x82\xAC";
  struct Case {
    const char* name;
    ByteString bytes;
    std::optional<std::string> text;  // nothing: fails
  };
  // A zlib stream ends with an Adler-32 checksum. "truncated" loses its last byte and "bad
  // checksum" alters it, so in both the compressed text itself is whole. "bad header" turns 0x78
  // into 0x2D, whose low four bits no longer name the deflate method.
  const Case cases[] = {
      {"report", compress(report), report},
      {"empty text", compress(""), std::string()},
      {"multibyte UTF-8", compress(multibyte), multibyte},
      {"stored block", compress(report, 15, 0), report},
      {"long text", compress(std::string(100'000, 'x')), std::string(100'000, 'x')},
      {"no bytes", {}, std::nullopt},
      {"garbage", {0x01, 0x02, 0x03, 0x04}, std::nullopt},
      {"truncated", without_last(compress(report)), std::nullopt},
      {"header only", {0x78, 0x9C}, std::nullopt},
      {"bad checksum", flipped(compress(report), compress(report).size() - 1), std::nullopt},
      {"bad header", flipped(compress(report), 0), std::nullopt},
      {"one trailing byte", with(compress(report), {0x00}), std::nullopt},
      {"a second stream", with(compress(report), {0x78, 0x9C, 0x03, 0x00, 0x00, 0x00, 0x00, 0x01}), std::nullopt},
      {"raw deflate", compress(report, -15), std::nullopt},
      {"gzip", compress(report, 31), std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const Expected<std::string> decoded = decode_data(c.bytes);
    // Stops the test on a mismatch, so neither optional is read below without a value.
    ASSERT_EQ(decoded.has_value(), c.text.has_value()) << (decoded ? "" : decoded.error());
    if (c.text) {
      EXPECT_EQ(*decoded, *c.text);
    }
  }
}

TEST(DecodeData, InvalidUtf8FailsWithItsOwnText) {
  // In order: a byte UTF-8 never uses, a sequence cut short, an overlong form, a surrogate, a code
  // point above U+10FFFF and a stray continuation byte. Each is compressed correctly, so only the
  // text test can reject it.
  for (const std::string text : {"\xFF", "ok\xC3", "\xC0\xAF", "\xED\xA0\x80", "\xF4\x90\x80\x80", "a\x80z"}) {
    SCOPED_TRACE(testing::PrintToString(text));
    const Expected<std::string> decoded = decode_data(compress(text));
    ASSERT_FALSE(decoded.has_value());
    EXPECT_EQ(decoded.error(), "Can't decode data");
  }
}

TEST(DecodeData, InflatedSizeIsBounded) {
  const ByteString ten = compress("0123456789");
  // The bound is inclusive: ten bytes pass with a bound of 10 and fail with 9.
  EXPECT_EQ(decode_data(ten, 10).value_or("failed"), "0123456789");
  ASSERT_FALSE(decode_data(ten, 9).has_value());
  EXPECT_EQ(decode_data(ten, 9).error(), "Can't decode data");

  // A few kilobytes that would inflate past the default bound.
  const ByteString bomb = compress(std::string(kDecodeDataMaxBytes + 1, 'a'), 15, 1);
  // Shows that the input itself is small, so the refusal must come from the inflated size, one
  // byte over the default bound.
  ASSERT_LT(bomb.size(), 128u * 1024);
  const Expected<std::string> decoded = decode_data(bomb);
  ASSERT_FALSE(decoded.has_value());
  EXPECT_EQ(decoded.error(), "Can't decode data");
}

}  // namespace
}  // namespace velmoran::crypto
