#pragma once
// A strictly read JSON text kept as written: object members stay in their
// order and repeated keys stay repeated, so each record reader decides what a
// repeated key means. The tree is built without recursion and nesting is
// bounded before anything deeper is built, so no input can exhaust the stack.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "utils/expected.h"

namespace velmoran::json {

struct JsonValue {
  // `integer` holds negative numbers; zero and above are `unsigned_integer`.
  enum class Kind { null, boolean, integer, unsigned_integer, floating, string, array, object };

  // Declared here and defined with the reader: the value holds lists of
  // itself, and members made inline would need the whole type while it is
  // still being defined (clang refuses that through std::pair).
  JsonValue();
  JsonValue(const JsonValue&);
  JsonValue(JsonValue&&) noexcept;
  JsonValue& operator=(const JsonValue&);
  JsonValue& operator=(JsonValue&&) noexcept;
  ~JsonValue();

  Kind kind = Kind::null;
  bool boolean = false;
  std::int64_t integer = 0;
  std::uint64_t unsigned_integer = 0;
  double floating = 0;
  std::string string;
  std::vector<JsonValue> array;
  std::vector<std::pair<std::string, JsonValue>> object;  // members as met, repeats kept
};

struct JsonParseError {
  enum class Kind { malformed, too_deep };
  Kind kind = Kind::malformed;
  // Byte offset where the text stopped being JSON (malformed only). The
  // parser's own message is not kept: it quotes the input, which may hold secrets.
  std::size_t position = 0;
};

// The one JSON value of `text`; only whitespace may stand around it. Invalid
// UTF-8 is malformed. Arrays and objects nested deeper than `max_depth` fail.
Expected<JsonValue, JsonParseError> parse_json_tree(std::string_view text, std::size_t max_depth);

}  // namespace velmoran::json
