#pragma once
// Checks on raw header values shared by the guards.
#include <string_view>

namespace velmoran::web_server {

// True when every byte is a tab or lies in 0x20..0x7E, the bytes a header
// value may carry as plain text. Values with other bytes are not examined.
constexpr bool is_visible_ascii(std::string_view value) {
  for (const char c : value) {
    const auto byte = static_cast<unsigned char>(c);
    if (byte != '\t' && (byte < 0x20 || byte > 0x7E)) return false;
  }
  return true;
}

}  // namespace velmoran::web_server
