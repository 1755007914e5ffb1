#include "backend_client/json_value.h"

#include <limits>

namespace velmoran::backend {
namespace {

constexpr std::size_t kMaxDepth = 64;

}  // namespace

Expected<JsonValue> parse_json(std::string_view text) {
  auto tree = json::parse_json_tree(text, kMaxDepth);
  if (tree) return std::move(tree).value();
  if (tree.error().kind == json::JsonParseError::Kind::too_deep) return fail("JSON nested too deeply");
  return fail("malformed JSON at byte " + std::to_string(tree.error().position));
}

std::string_view json_kind_name(const JsonValue& value) {
  switch (value.kind) {
    case JsonValue::Kind::null: return "null";
    case JsonValue::Kind::boolean: return "a boolean";
    case JsonValue::Kind::integer:
    case JsonValue::Kind::unsigned_integer: return "an integer";
    case JsonValue::Kind::floating: return "a floating-point number";
    case JsonValue::Kind::string: return "a string";
    case JsonValue::Kind::array: return "an array";
    case JsonValue::Kind::object: return "an object";
  }
  return "a value";
}

Expected<std::int32_t> json_int32(const JsonValue& value) {
  constexpr std::int64_t kMin = std::numeric_limits<std::int32_t>::min();
  constexpr std::int64_t kMax = std::numeric_limits<std::int32_t>::max();
  if (value.kind == JsonValue::Kind::integer) {
    if (value.integer < kMin || value.integer > kMax) return fail("integer out of the signed 32-bit range");
    return static_cast<std::int32_t>(value.integer);
  }
  if (value.kind == JsonValue::Kind::unsigned_integer) {
    if (value.unsigned_integer > static_cast<std::uint64_t>(kMax)) return fail("integer out of the signed 32-bit range");
    return static_cast<std::int32_t>(value.unsigned_integer);
  }
  return fail("expected a signed 32-bit integer, found " + std::string(json_kind_name(value)));
}

Expected<bool> json_bool(const JsonValue& value) {
  if (value.kind != JsonValue::Kind::boolean) return fail("expected a boolean, found " + std::string(json_kind_name(value)));
  return value.boolean;
}

Expected<std::string> json_string(const JsonValue& value) {
  if (value.kind != JsonValue::Kind::string) return fail("expected a string, found " + std::string(json_kind_name(value)));
  return value.string;
}

void append_json_string(std::string& out, std::string_view text) {
  static constexpr char kHex[] = "0123456789abcdef";
  out += '"';
  for (const char ch : text) {
    const auto c = static_cast<unsigned char>(ch);
    switch (c) {
      case '"': out += "\\\""; break;
      case '\\': out += "\\\\"; break;
      case '\b': out += "\\b"; break;
      case '\t': out += "\\t"; break;
      case '\n': out += "\\n"; break;
      case '\f': out += "\\f"; break;
      case '\r': out += "\\r"; break;
      default:
        if (c < 0x20) {
          out += "\\u00";
          out += kHex[c >> 4];
          out += kHex[c & 0xF];
        } else {
          out += ch;
        }
    }
  }
  out += '"';
}

}  // namespace velmoran::backend
