#pragma once
// Base64 with the standard alphabet and padding.
#include <optional>
#include <string>
#include <string_view>

namespace velmoran {

std::string base64_encode(std::string_view bytes);

// Padding required, and only the one canonical text of each byte string (the
// unused low bits of the last symbol are zero); anything else gives nothing.
std::optional<std::string> base64_decode_canonical(std::string_view text);

}  // namespace velmoran
