#pragma once
// The client's side of the module report: deflate, scramble, Base64.
#include <gtest/gtest.h>
#include <zlib.h>

#include <cstdint>
#include <string>
#include <vector>

namespace velmoran::modules::network::testing {

inline std::string encode_report(const std::string& text, const std::string& head = "abcd") {
  uLongf size = compressBound(text.size());
  std::vector<Bytef> packed(size);
  EXPECT_EQ(compress2(packed.data(), &size, reinterpret_cast<const Bytef*>(text.data()), text.size(), 9), Z_OK);
  packed.resize(size);
  unsigned key = 0;
  for (char c : head) key += static_cast<unsigned char>(c);
  std::string scrambled;
  for (std::size_t i = 0; i < packed.size(); ++i) {
    scrambled.push_back(char(packed[i] ^ std::uint8_t(key) ^ std::uint8_t((i * 31 + 7) & 0xFF)));
  }
  static const char* alphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  std::string b64;
  for (std::size_t i = 0; i < scrambled.size(); i += 3) {
    std::uint32_t group = std::uint32_t(std::uint8_t(scrambled[i])) << 16;
    if (i + 1 < scrambled.size()) group |= std::uint32_t(std::uint8_t(scrambled[i + 1])) << 8;
    if (i + 2 < scrambled.size()) group |= std::uint8_t(scrambled[i + 2]);
    b64 += alphabet[(group >> 18) & 63];
    b64 += alphabet[(group >> 12) & 63];
    b64 += i + 1 < scrambled.size() ? alphabet[(group >> 6) & 63] : '=';
    b64 += i + 2 < scrambled.size() ? alphabet[group & 63] : '=';
  }
  return head + b64;
}

}  // namespace velmoran::modules::network::testing
