#pragma once
// The digests and encodings the sign-in checks need: MD5 and HMAC-SHA-256
// (OpenSSL), strict canonical Base64 with the standard alphabet, the UTF-8
// validity test and a comparison whose time does not depend on the contents.
#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace velmoran::modules::authentication {

// MD5 of the bytes, as 32 lower-case hexadecimal digits.
std::string md5_hex(std::string_view bytes);

// HMAC with SHA-256; a key longer than the hash's block is hashed first, as
// the HMAC definition says.
std::array<std::uint8_t, 32> hmac_sha256(std::string_view key, std::string_view message);

bool is_valid_utf8(std::string_view text);

// Equal length and bytes, compared without an early exit.
bool equal_constant_time(std::string_view a, std::string_view b);

// Two lower-case hexadecimal digits per byte, in byte order.
std::string hex_lower(std::string_view bytes);

}  // namespace velmoran::modules::authentication
