#pragma once
// Pieces of compact JSON text for the writers that build their JSON by hand
// (members in a fixed order): string escapes and the shortest exact form of
// floating-point numbers.
#include <string>
#include <string_view>

namespace velmoran::json_text {

// Appends `text` as a JSON string: quotes, the escapes \" \\ \b \f \n \r \t,
// \u00XX for the other control characters; other bytes are copied.
void append_string(std::string& out, std::string_view text);

// Appends the shortest decimal form that reads back to the same value: whole
// values keep ".0" ("2.0", "100.0"), very large or small ones take an
// exponent ("1e16", "1.5e-7"), and a value that is not finite is null.
void append_number(std::string& out, double value);
void append_number(std::string& out, float value);

}  // namespace velmoran::json_text
