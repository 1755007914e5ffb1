#include "backend_client/json_value.h"

#include <nlohmann/json.hpp>

#include <limits>

namespace velmoran::backend {
namespace {

constexpr std::size_t kMaxDepth = 64;

// Builds a JsonValue tree from nlohmann's SAX events without its own
// recursion: the path from the root to the value being filled is a stack.
class TreeBuilder final : public nlohmann::json_sax<nlohmann::json> {
 public:
  bool null() override { return put(JsonValue{}); }
  bool boolean(bool v) override {
    JsonValue value;
    value.kind = JsonValue::Kind::boolean;
    value.boolean = v;
    return put(std::move(value));
  }
  bool number_integer(number_integer_t v) override {
    JsonValue value;
    value.kind = JsonValue::Kind::integer;
    value.integer = v;
    return put(std::move(value));
  }
  bool number_unsigned(number_unsigned_t v) override {
    JsonValue value;
    value.kind = JsonValue::Kind::unsigned_integer;
    value.unsigned_integer = v;
    return put(std::move(value));
  }
  bool number_float(number_float_t v, const string_t&) override {
    JsonValue value;
    value.kind = JsonValue::Kind::floating;
    value.floating = v;
    return put(std::move(value));
  }
  bool string(string_t& v) override {
    JsonValue value;
    value.kind = JsonValue::Kind::string;
    value.string = std::move(v);
    return put(std::move(value));
  }
  bool binary(binary_t&) override { return refuse("binary values are not JSON"); }
  bool start_object(std::size_t) override { return open(JsonValue::Kind::object); }
  bool key(string_t& v) override {
    pending_keys_.push_back(std::move(v));
    return true;
  }
  bool end_object() override { return close(); }
  bool start_array(std::size_t) override { return open(JsonValue::Kind::array); }
  bool end_array() override { return close(); }
  // The position only: the parser's own message quotes the input, which may hold secrets.
  bool parse_error(std::size_t position, const std::string&, const nlohmann::detail::exception&) override {
    return refuse("malformed JSON at byte " + std::to_string(position));
  }

  JsonValue take_root() { return std::move(root_); }
  const std::string& error() const { return error_; }

 private:
  bool refuse(std::string message) {
    if (error_.empty()) error_ = std::move(message);
    return false;
  }

  // Places a finished value into the container on top of the stack (or as the root).
  bool put(JsonValue value) {
    if (stack_.empty()) {
      root_ = std::move(value);
      return true;
    }
    JsonValue& top = *stack_.back();
    if (top.kind == JsonValue::Kind::array) {
      top.array.push_back(std::move(value));
    } else {
      top.object.emplace_back(std::move(pending_keys_.back()), std::move(value));
      pending_keys_.pop_back();
    }
    return true;
  }

  bool open(JsonValue::Kind kind) {
    if (stack_.size() >= kMaxDepth) return refuse("JSON nested too deeply");
    JsonValue value;
    value.kind = kind;
    if (!put(std::move(value))) return false;
    JsonValue* placed = nullptr;
    if (stack_.empty()) {
      placed = &root_;
    } else if (JsonValue& top = *stack_.back(); top.kind == JsonValue::Kind::array) {
      placed = &top.array.back();
    } else {
      placed = &top.object.back().second;
    }
    stack_.push_back(placed);
    return true;
  }

  bool close() {
    stack_.pop_back();
    return true;
  }

  JsonValue root_;
  std::vector<JsonValue*> stack_;
  std::vector<std::string> pending_keys_;
  std::string error_;
};

}  // namespace

Expected<JsonValue> parse_json(std::string_view text) {
  TreeBuilder builder;
  bool ok = false;
  try {
    ok = nlohmann::json::sax_parse(text.begin(), text.end(), &builder, nlohmann::json::input_format_t::json, true);
  } catch (const std::exception&) {
    return fail("malformed JSON");
  }
  if (!ok) return fail(builder.error().empty() ? std::string("malformed JSON") : builder.error());
  return builder.take_root();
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
