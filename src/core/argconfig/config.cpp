#include "core/argconfig/config.h"

#include <fmt/format.h>

#include <algorithm>
#include <atomic>
#include <cctype>
#include <charconv>
#include <cmath>
#include <limits>
#include <map>
#include <vector>

#include "core/argconfig/config_json.h"

namespace velmoran {

namespace {

const std::string& unknown_origin() {
  static const std::string text = "an unknown source";
  return text;
}

std::string lower(std::string_view text) {
  std::string out(text);
  std::transform(out.begin(), out.end(), out.begin(), [](unsigned char c) { return std::tolower(c); });
  return out;
}

std::string not_found(const std::string& key) { return "configuration property \"" + key + "\" not found"; }

std::string invalid_type(const ConfigNode& node, std::string_view expected, const std::string& key) {
  return "invalid type: " + describe_value(node) + ", expected " + std::string(expected) + " for key `" + key +
         "` in " + node.origin();
}

template <class T>
std::optional<T> parse_integer(std::string_view text) {
  if (!text.empty() && text.front() == '+') {
    text.remove_prefix(1);
    if (!text.empty() && text.front() == '-') return std::nullopt;
  }
  T value{};
  const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (text.empty() || ec != std::errc() || end != text.data() + text.size()) return std::nullopt;
  return value;
}

std::optional<double> parse_float(std::string_view text) {
  if (!text.empty() && text.front() == '+') {
    text.remove_prefix(1);
    if (!text.empty() && (text.front() == '-' || text.front() == '+')) return std::nullopt;
  }
  double value = 0;
  const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (text.empty() || ec != std::errc() || end != text.data() + text.size()) return std::nullopt;
  return value;
}

// As the signed reads: the nearest whole number, halves away from zero. A
// negative number stays an error, even one that would round to 0.
std::optional<std::uint64_t> float_to_uint(double value) {
  const double rounded = std::round(value);
  // 2^64 is exactly representable; anything from it upwards does not fit.
  if (value >= 0.0 && rounded < 18446744073709551616.0) return static_cast<std::uint64_t>(rounded);
  return std::nullopt;
}

// A number or boolean as text: "true", "42", and a float in its shortest
// exact form, with ".0" when it would read as a whole number ("3.0").
std::optional<std::string> printed_text(const nlohmann::json& value) {
  if (value.is_boolean()) return value.get<bool>() ? "true" : "false";
  if (value.is_number_integer() || value.is_number_unsigned()) return value.dump();
  if (!value.is_number_float()) return std::nullopt;
  char buffer[32];
  const auto [end, ec] = std::to_chars(buffer, buffer + sizeof buffer, value.get<double>());
  if (ec != std::errc()) return std::nullopt;
  std::string text(buffer, end);
  if (text.find_first_of(".eEn") == std::string::npos) text += ".0";
  return text;
}

constexpr std::string_view kExpectString = "a string";
constexpr std::string_view kExpectInteger = "an integer";
constexpr std::string_view kExpectUnsigned = "an unsigned integer";
constexpr std::string_view kExpectFloat = "a floating point number";
constexpr std::string_view kExpectFloat32 = "a floating point number that fits 32 bits";
constexpr std::string_view kExpectBool = "a boolean";
constexpr std::string_view kExpectTable = "a map";
constexpr std::string_view kExpectArray = "a sequence";

// Fills each table's value from its entries, the deepest tables first: with
// an explicit stack, so that a deep tree cannot run the thread out of stack,
// and with each entry's value copied once into its table's.
void fill_table_values(ConfigNode& root) {
  using Entries = std::map<std::string, ConfigNode, std::less<>>;
  struct Frame {
    ConfigNode* node;
    Entries::iterator next;
  };
  std::vector<Frame> stack;
  if (root.kind() == ConfigNode::Kind::table) stack.push_back({&root, root.entries.begin()});
  while (!stack.empty()) {
    Frame& top = stack.back();
    if (top.next != top.node->entries.end()) {
      ConfigNode& child = (top.next++)->second;
      // `top` may not survive the push.
      if (child.kind() == ConfigNode::Kind::table) stack.push_back({&child, child.entries.begin()});
      continue;
    }
    ConfigNode& node = *top.node;
    stack.pop_back();
    nlohmann::json table = nlohmann::json::object();
    for (const auto& [name, child] : node.entries) table.emplace(name, child.value);
    node.value = std::move(table);
  }
}

// The JSON values VALUE holds, itself included; stops counting past LIMIT.
std::size_t json_value_count(const nlohmann::json& value, std::size_t limit) {
  std::size_t count = 0;
  std::vector<const nlohmann::json*> pending{&value};
  while (!pending.empty() && count <= limit) {
    const nlohmann::json* next = pending.back();
    pending.pop_back();
    ++count;
    if (next->is_array() || next->is_object()) {
      for (const auto& element : *next) pending.push_back(&element);
    }
  }
  return count;
}

void merge_into(ConfigNode& node, const nlohmann::json& source, const std::shared_ptr<const std::string>& origin) {
  if (source.is_object()) {
    if (!node.value.is_object()) {
      node.entries.clear();
      node.value = nlohmann::json::object();
    }
    node.source = origin;
    for (const auto& [name, value] : source.items()) merge_into(node.entries[name], value, origin);
    return;
  }
  node.entries.clear();
  node.value = source;
  node.source = origin;
}

}  // namespace

// ---------------------------------------------------------------- ConfigNode

ConfigNode::Kind ConfigNode::kind() const {
  switch (value.type()) {
    case nlohmann::json::value_t::object: return Kind::table;
    case nlohmann::json::value_t::array: return Kind::array;
    case nlohmann::json::value_t::string: return Kind::text;
    case nlohmann::json::value_t::boolean: return Kind::boolean;
    case nlohmann::json::value_t::number_integer:
    case nlohmann::json::value_t::number_unsigned: return Kind::integer;
    case nlohmann::json::value_t::number_float: return Kind::floating;
    default: return Kind::nil;
  }
}

const std::string& ConfigNode::origin() const { return source ? *source : unknown_origin(); }

const ConfigNode* ConfigNode::child(std::string_view name) const {
  const auto it = entries.find(name);
  return it == entries.end() ? nullptr : &it->second;
}

std::string describe_value(const ConfigNode& node) {
  switch (node.kind()) {
    case ConfigNode::Kind::nil: return "unit value";
    case ConfigNode::Kind::boolean: return fmt::format("boolean `{}`", node.value.get<bool>());
    case ConfigNode::Kind::integer: return "integer `" + node.value.dump() + "`";
    case ConfigNode::Kind::floating: return fmt::format("floating point `{}`", node.value.get<double>());
    // Environment texts are any bytes; invalid UTF-8 is shown replaced rather than thrown on.
    case ConfigNode::Kind::text: return "string " + node.value.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
    case ConfigNode::Kind::array: return "sequence";
    case ConfigNode::Kind::table: return "map";
  }
  return "unit value";
}

// ---------------------------------------------------------------- Config::Impl

namespace {
std::uint64_t next_revision() {
  static std::atomic<std::uint64_t> counter{0};
  return ++counter;
}
}  // namespace

Config::Impl::Impl() : revision(next_revision()) { root.value = nlohmann::json::object(); }

void Config::Impl::merge(const nlohmann::json& source, const std::shared_ptr<const std::string>& origin) {
  merge_into(root, source, origin);
  revision = next_revision();
}

void Config::Impl::set_text(std::string_view dotted_key, std::string value,
                            const std::shared_ptr<const std::string>& origin) {
  ConfigNode* node = &root;
  std::size_t start = 0;
  for (;;) {
    const auto dot = dotted_key.find('.', start);
    const std::string name(dotted_key.substr(start, dot == std::string_view::npos ? std::string_view::npos : dot - start));
    if (!node->value.is_object()) {
      node->entries.clear();
      node->value = nlohmann::json::object();
    }
    node->source = origin;
    node = &node->entries[name];
    if (dot == std::string_view::npos) break;
    start = dot + 1;
  }
  node->entries.clear();
  node->value = std::move(value);
  node->source = origin;
  revision = next_revision();
}

std::size_t built_value_count(const ConfigNode& root, std::size_t limit) {
  using Entries = std::map<std::string, ConfigNode, std::less<>>;
  // What each open table holds so far; a table's size joins its parent's
  // once its last entry is counted, and every size joins the total.
  struct Frame {
    const ConfigNode* node;
    Entries::const_iterator next;
    std::size_t size;
  };
  std::size_t total = 0;
  if (root.kind() != ConfigNode::Kind::table) return json_value_count(root.value, limit);
  std::vector<Frame> stack{{&root, root.entries.begin(), 1}};
  while (!stack.empty() && total <= limit) {
    Frame& top = stack.back();
    if (top.next != top.node->entries.end()) {
      const ConfigNode& child = (top.next++)->second;
      if (child.kind() == ConfigNode::Kind::table) {
        stack.push_back({&child, child.entries.begin(), 1});
      } else {
        const std::size_t size = json_value_count(child.value, limit);
        top.size += size;
        total += size;
      }
      continue;
    }
    const std::size_t size = top.size;
    stack.pop_back();
    total += size;
    if (!stack.empty()) stack.back().size += size;
  }
  return total;
}

void Config::Impl::finish() {
  fill_table_values(root);
  revision = next_revision();
}

// ---------------------------------------------------------------- Config

Config::Config() : impl_(std::make_shared<Impl>()) {}
Config::~Config() = default;
Config::Config(const Config&) = default;
Config& Config::operator=(const Config&) = default;
Config::Config(Config&&) noexcept = default;
Config& Config::operator=(Config&&) noexcept = default;
Config::Config(std::shared_ptr<Impl> impl) : impl_(std::move(impl)) {}

std::uint64_t Config::revision() const { return impl_->revision; }
Config::Impl& Config::impl() { return *impl_; }
const Config::Impl& Config::impl() const { return *impl_; }

Expected<Config> Config::from_json_text(std::string_view json, std::string_view origin) {
  nlohmann::json parsed;
  try {
    parsed = nlohmann::json::parse(json);
  } catch (const nlohmann::json::exception& e) {  // also a number beyond double range (out_of_range)
    return fail(std::string(e.what()) + " in " + std::string(origin));
  }
  if (!parsed.is_object()) return fail("the configuration in " + std::string(origin) + " is not a table");
  auto impl = std::make_shared<Impl>();
  impl->merge(parsed, std::make_shared<const std::string>(origin));
  impl->finish();
  return Config(std::move(impl));
}

const ConfigNode* Config::root() const { return &impl_->root; }

const ConfigNode* Config::node(std::string_view key) const {
  const std::string lowered = lower(key);
  const ConfigNode* node = &impl_->root;
  std::size_t start = 0;
  for (;;) {
    const auto dot = lowered.find('.', start);
    const std::string_view name =
        std::string_view(lowered).substr(start, dot == std::string::npos ? std::string::npos : dot - start);
    node = node->child(name);
    if (!node) return nullptr;
    if (dot == std::string::npos) return node;
    start = dot + 1;
  }
}

bool Config::contains(std::string_view key) const { return node(key) != nullptr; }

Expected<std::string> Config::get_string(std::string_view key) const {
  const std::string k = lower(key);
  const ConfigNode* n = node(k);
  if (!n) return fail(not_found(k));
  if (n->kind() == ConfigNode::Kind::text) return n->value.get<std::string>();
  if (impl_->printed_forms) {
    if (auto text = printed_text(n->value)) return *std::move(text);
  }
  return fail(invalid_type(*n, kExpectString, k));
}

std::optional<std::int64_t> json_to_int(const nlohmann::json& v) {
  if (v.is_number_unsigned()) {
    const auto value = v.get<std::uint64_t>();
    if (value <= static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max())) {
      return static_cast<std::int64_t>(value);
    }
  } else if (v.is_number_integer()) {
    return v.get<std::int64_t>();
  } else if (v.is_number_float()) {
    // A fractional number becomes the nearest whole number, halves away from zero.
    const double rounded = std::round(v.get<double>());
    // 2^63 is exactly representable; anything from it upwards does not fit.
    if (rounded >= -9223372036854775808.0 && rounded < 9223372036854775808.0) {
      return static_cast<std::int64_t>(rounded);
    }
  } else if (v.is_string()) {
    return parse_integer<std::int64_t>(v.get_ref<const std::string&>());
  }
  return std::nullopt;
}

std::optional<double> json_to_f64(const nlohmann::json& v) {
  if (v.is_number()) return v.get<double>();
  if (v.is_string()) return parse_float(v.get_ref<const std::string&>());
  return std::nullopt;
}

Expected<std::int64_t> Config::get_int(std::string_view key) const {
  const std::string k = lower(key);
  const ConfigNode* n = node(k);
  if (!n) return fail(not_found(k));
  if (auto value = json_to_int(n->value)) return *value;
  if (impl_->printed_forms && n->kind() == ConfigNode::Kind::text) {
    if (auto number = parse_float(n->value.get_ref<const std::string&>())) {
      if (auto value = json_to_int(nlohmann::json(*number))) return *value;
    }
  }
  return fail(invalid_type(*n, kExpectInteger, k));
}

Expected<std::uint64_t> Config::get_uint(std::string_view key) const {
  const std::string k = lower(key);
  const ConfigNode* n = node(k);
  if (!n) return fail(not_found(k));
  if (n->value.is_number_unsigned()) return n->value.get<std::uint64_t>();
  if (n->value.is_number_integer()) {
    const auto value = n->value.get<std::int64_t>();
    if (value >= 0) return static_cast<std::uint64_t>(value);
  } else if (n->value.is_number_float()) {
    if (auto value = float_to_uint(n->value.get<double>())) return *value;
  } else if (n->kind() == ConfigNode::Kind::text) {
    const std::string& text = n->value.get_ref<const std::string&>();
    if (auto parsed = parse_integer<std::uint64_t>(text)) return *parsed;
    if (impl_->printed_forms) {
      if (auto number = parse_float(text)) {
        if (auto value = float_to_uint(*number)) return *value;
      }
    }
  }
  return fail(invalid_type(*n, kExpectUnsigned, k));
}

Expected<double> Config::get_f64(std::string_view key) const {
  const std::string k = lower(key);
  const ConfigNode* n = node(k);
  if (!n) return fail(not_found(k));
  if (auto value = json_to_f64(n->value)) return *value;
  return fail(invalid_type(*n, kExpectFloat, k));
}

// A finite number beyond a float's range (above about 3.4e38) would become
// infinite when narrowed: it is refused like a value of the wrong type, so the
// caller keeps its default. "inf" and "nan" texts stay what they say.
Expected<float> Config::get_f32(std::string_view key) const {
  auto value = get_f64(key);
  if (!value) return fail(value.error());
  const float narrowed = static_cast<float>(*value);
  if (std::isfinite(*value) && !std::isfinite(narrowed)) {
    const std::string k = lower(key);
    return fail(invalid_type(*node(k), kExpectFloat32, k));
  }
  return narrowed;
}

Expected<bool> Config::get_bool(std::string_view key) const {
  const std::string k = lower(key);
  const ConfigNode* n = node(k);
  if (!n) return fail(not_found(k));
  switch (n->kind()) {
    case ConfigNode::Kind::boolean: return n->value.get<bool>();
    case ConfigNode::Kind::integer:
      return n->value.is_number_unsigned() ? n->value.get<std::uint64_t>() != 0 : n->value.get<std::int64_t>() != 0;
    case ConfigNode::Kind::floating: return n->value.get<double>() != 0.0;
    case ConfigNode::Kind::text: {
      const std::string text = lower(n->value.get_ref<const std::string&>());
      if (text == "1" || text == "true" || text == "on" || text == "yes") return true;
      if (text == "0" || text == "false" || text == "off" || text == "no") return false;
      break;
    }
    default: break;
  }
  return fail(invalid_type(*n, kExpectBool, k));
}

Expected<std::vector<std::string>> Config::get_table_keys(std::string_view key) const {
  const std::string k = lower(key);
  const ConfigNode* n = node(k);
  if (!n) return fail(not_found(k));
  if (!n->is_table()) return fail(invalid_type(*n, kExpectTable, k));
  std::vector<std::string> names;
  names.reserve(n->entries.size());
  for (const auto& entry : n->entries) names.push_back(entry.first);
  return names;
}

Expected<std::size_t> Config::get_array_size(std::string_view key) const {
  const std::string k = lower(key);
  const ConfigNode* n = node(k);
  if (!n) return fail(not_found(k));
  if (n->kind() != ConfigNode::Kind::array) return fail(invalid_type(*n, kExpectArray, k));
  return n->value.size();
}

std::string Config::string_or(std::string_view key, std::string_view fallback) const {
  auto value = get_string(key);
  return value ? std::move(value).value() : std::string(fallback);
}
std::int64_t Config::int_or(std::string_view key, std::int64_t fallback) const { return get_int(key).value_or(fallback); }
float Config::f32_or(std::string_view key, float fallback) const { return get_f32(key).value_or(fallback); }
double Config::f64_or(std::string_view key, double fallback) const { return get_f64(key).value_or(fallback); }
bool Config::bool_or(std::string_view key, bool fallback) const { return get_bool(key).value_or(fallback); }

}  // namespace velmoran
