#include "utils/json_tree.h"

#include <nlohmann/json.hpp>

namespace velmoran::json {

JsonValue::JsonValue() = default;
JsonValue::JsonValue(const JsonValue&) = default;
JsonValue::JsonValue(JsonValue&&) noexcept = default;
JsonValue& JsonValue::operator=(const JsonValue&) = default;
JsonValue& JsonValue::operator=(JsonValue&&) noexcept = default;
JsonValue::~JsonValue() = default;

namespace {

// Builds the tree from nlohmann's SAX events: the path from the root to the
// container being filled is a stack of pointers into the tree.
class TreeBuilder final : public nlohmann::json_sax<nlohmann::json> {
 public:
  explicit TreeBuilder(std::size_t max_depth) : max_depth_(max_depth) {}

  bool null() override { return put(JsonValue{}); }
  bool boolean(bool v) override {
    JsonValue value;
    value.kind = JsonValue::Kind::boolean;
    value.boolean = v;
    return put(std::move(value));
  }
  bool number_integer(number_integer_t v) override {
    JsonValue value;
    if (v < 0) {
      value.kind = JsonValue::Kind::integer;
      value.integer = v;
    } else {
      value.kind = JsonValue::Kind::unsigned_integer;
      value.unsigned_integer = static_cast<std::uint64_t>(v);
    }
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
  bool binary(binary_t&) override { return refuse({JsonParseError::Kind::malformed, 0}); }
  bool start_object(std::size_t) override { return open(JsonValue::Kind::object); }
  bool key(string_t& v) override {
    pending_keys_.push_back(std::move(v));
    return true;
  }
  bool end_object() override { return close(); }
  bool start_array(std::size_t) override { return open(JsonValue::Kind::array); }
  bool end_array() override { return close(); }
  bool parse_error(std::size_t position, const std::string&, const nlohmann::detail::exception&) override {
    return refuse({JsonParseError::Kind::malformed, position});
  }

  JsonValue take_root() { return std::move(root_); }
  const std::optional<JsonParseError>& error() const { return error_; }

 private:
  bool refuse(JsonParseError error) {
    if (!error_) error_ = error;
    return false;
  }

  // Places a finished value into the container on top of the stack (or as the root).
  JsonValue* put_at(JsonValue value) {
    if (stack_.empty()) {
      root_ = std::move(value);
      return &root_;
    }
    JsonValue& top = *stack_.back();
    if (top.kind == JsonValue::Kind::array) {
      top.array.push_back(std::move(value));
      return &top.array.back();
    }
    top.object.emplace_back(std::move(pending_keys_.back()), std::move(value));
    pending_keys_.pop_back();
    return &top.object.back().second;
  }
  bool put(JsonValue value) {
    put_at(std::move(value));
    return true;
  }

  bool open(JsonValue::Kind kind) {
    if (stack_.size() >= max_depth_) return refuse({JsonParseError::Kind::too_deep, 0});
    JsonValue value;
    value.kind = kind;
    stack_.push_back(put_at(std::move(value)));
    return true;
  }

  bool close() {
    stack_.pop_back();
    return true;
  }

  const std::size_t max_depth_;
  JsonValue root_;
  std::vector<JsonValue*> stack_;
  std::vector<std::string> pending_keys_;
  std::optional<JsonParseError> error_;
};

}  // namespace

Expected<JsonValue, JsonParseError> parse_json_tree(std::string_view text, std::size_t max_depth) {
  TreeBuilder builder(max_depth);
  bool ok = false;
  try {
    ok = nlohmann::json::sax_parse(text.begin(), text.end(), &builder, nlohmann::json::input_format_t::json, true);
  } catch (const std::exception&) {
    return Unexpected{JsonParseError{}};
  }
  if (!ok) return Unexpected{builder.error().value_or(JsonParseError{})};
  return builder.take_root();
}

}  // namespace velmoran::json
