#pragma once
// The decoder of the module report a client sends in its spawn request:
// zlib-compressed (RFC 1950) UTF-8 text.
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>

#include "utils/expected.h"

namespace velmoran::crypto {

// The most text decode_data yields; a larger result fails like invalid text,
// so a small compressed report cannot make the server allocate without bound.
inline constexpr std::size_t kDecodeDataMaxBytes = std::size_t(16) << 20;

// The inflated text. Fails on a corrupt or unfinished stream, on any byte after
// the end of the stream, and ("Can't decode data") on text that is not valid
// UTF-8 or longer than `max_bytes`. Never throws.
Expected<std::string> decode_data(std::span<const std::uint8_t> bytes, std::size_t max_bytes = kDecodeDataMaxBytes);

}  // namespace velmoran::crypto
