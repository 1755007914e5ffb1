#include "core/argconfig/record_reader.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <limits>

namespace velmoran::records {

std::string describe(const Json& value) {
  switch (value.type()) {
    case Json::value_t::object: return "map";
    case Json::value_t::array: return "sequence";
    case Json::value_t::string: return "string " + value.dump(-1, ' ', false, Json::error_handler_t::replace);
    case Json::value_t::boolean: return std::string("boolean `") + (value.get<bool>() ? "true" : "false") + "`";
    case Json::value_t::number_integer:
    case Json::value_t::number_unsigned: return "integer `" + value.dump() + "`";
    case Json::value_t::number_float: return "floating point `" + value.dump() + "`";
    default: return "unit value";
  }
}

std::string invalid_type(const Json& value, std::string_view expected) {
  return "invalid type: " + describe(value) + ", expected " + std::string(expected);
}

Expected<std::string> read_text(const Json& value) {
  if (!value.is_string()) return fail(invalid_type(value, "a string"));
  return value.get<std::string>();
}

Expected<bool> read_bool(const Json& value) {
  if (!value.is_boolean()) return fail(invalid_type(value, "a boolean"));
  return value.get<bool>();
}

// A record's numbers are finite: "nan" or "inf" (texts read as numbers) or a
// value beyond the target's range would stop a clock, a timer or a count.
Expected<double> read_number(const Json& value) {
  if (auto number = json_to_f64(value)) {
    if (std::isfinite(*number)) return *number;
    return fail("invalid value: " + describe(value) + ", expected a finite floating point number");
  }
  return fail(invalid_type(value, "a floating point number"));
}

Expected<float> read_f32(const Json& value) {
  if (auto number = json_to_f64(value)) {
    if (std::isfinite(*number) && std::fabs(*number) <= std::numeric_limits<float>::max()) {
      return static_cast<float>(*number);
    }
    return fail("invalid value: " + describe(value) + ", expected a finite f32");
  }
  return fail(invalid_type(value, "f32"));
}

Expected<std::uint64_t> read_count(const Json& value) {
  if (value.is_number_unsigned()) return value.get<std::uint64_t>();
  if (auto number = json_to_int(value); number && *number >= 0) return static_cast<std::uint64_t>(*number);
  return fail(invalid_type(value, "an unsigned integer"));
}

std::string unknown_variant(std::string_view name, std::span<const std::string_view> expected) {
  std::string text = "unknown variant `" + std::string(name) + "`, ";
  if (expected.empty()) return text + "there are no variants";
  text += "expected one of ";
  for (std::size_t i = 0; i < expected.size(); ++i) {
    if (i > 0) text += ", ";
    text += "`" + std::string(expected[i]) + "`";
  }
  return text;
}

std::string enum_shape_error(std::string_view name) {
  return "value of enum " + std::string(name) + " should be represented by either string or table with exactly one key";
}

std::string lower(std::string_view text) {
  std::string out(text);
  std::transform(out.begin(), out.end(), out.begin(), [](unsigned char c) { return std::tolower(c); });
  return out;
}

ConfigNode node_of(const Json& value, const std::shared_ptr<const std::string>& source) {
  ConfigNode node;
  node.value = value;
  node.source = source;
  if (value.is_object()) {
    for (const auto& [name, child] : value.items()) node.entries.emplace(name, node_of(child, source));
  }
  return node;
}

}  // namespace velmoran::records
