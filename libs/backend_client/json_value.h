#pragma once
// A strictly read JSON text kept as written: object members stay in their
// order and repeated keys stay repeated, so each record reader decides what a
// repeated key means (an error for a record's own keys, "last one counts"
// inside its maps).
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "utils/expected.h"

namespace velmoran::backend {

struct JsonValue {
  enum class Kind { null, boolean, integer, unsigned_integer, floating, string, array, object };

  Kind kind = Kind::null;
  bool boolean = false;
  std::int64_t integer = 0;
  std::uint64_t unsigned_integer = 0;
  double floating = 0;
  std::string string;
  std::vector<JsonValue> array;
  std::vector<std::pair<std::string, JsonValue>> object;  // members as met, repeats kept
};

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
