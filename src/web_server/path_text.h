#pragma once
// The decoding of a request path's text into the bytes of a file path: strict
// percent-decoding (no "+" rule, unlike form bodies) and the check that the
// bytes are well-formed UTF-8.
#include <optional>
#include <string>
#include <string_view>

namespace velmoran::web_server {

// Each "%" and the two hex digits after it become the byte they name, any
// other byte stays; nothing for a "%" without two hex digits after it.
std::optional<std::string> percent_decode(std::string_view text);

// Well-formed UTF-8: no overlong forms, no surrogates, nothing above U+10FFFF,
// no sequence cut short.
bool is_well_formed_utf8(std::string_view text);

}  // namespace velmoran::web_server
