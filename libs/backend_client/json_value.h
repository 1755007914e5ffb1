#pragma once
// A strictly read JSON text kept as written: object members stay in their
// order and repeated keys stay repeated, so each record reader decides what a
// repeated key means (an error for a record's own keys, "last one counts"
// inside its maps).
#include <cstdint>
#include <string>
#include <string_view>

#include "utils/expected.h"
#include "utils/json_tree.h"

namespace velmoran::backend {

using JsonValue = json::JsonValue;

// The one JSON value of `text`; only whitespace may stand around it. Nesting
// deeper than 64 levels is refused (no record of this system comes close).
Expected<JsonValue> parse_json(std::string_view text);

// What a value is, for error texts: "a string", "an object", ...
std::string_view json_kind_name(const JsonValue& value);

// Field decoders shared by the record readers. Each fails with a text naming
// what it expected.
Expected<std::int32_t> json_int32(const JsonValue& value);
Expected<bool> json_bool(const JsonValue& value);
Expected<std::string> json_string(const JsonValue& value);

// Writes `text` as a JSON string: the quote and backslash escaped, control
// characters as \b \t \n \f \r or \u00xx, everything else as it is.
void append_json_string(std::string& out, std::string_view text);

}  // namespace velmoran::backend
