#include "backend_client/record_fields.h"

#include <charconv>

namespace velmoran::backend::detail {

Expected<std::vector<std::int32_t>> json_int32_list(const JsonValue& value) {
  if (value.kind != JsonValue::Kind::array) return fail("expected an array, found " + std::string(json_kind_name(value)));
  std::vector<std::int32_t> list;
  list.reserve(value.array.size());
  for (const JsonValue& element : value.array) {
    auto number = json_int32(element);
    if (!number) return fail(number.error());
    list.push_back(*number);
  }
  return list;
}

Expected<std::vector<std::string>> json_string_list(const JsonValue& value) {
  if (value.kind != JsonValue::Kind::array) return fail("expected an array, found " + std::string(json_kind_name(value)));
  std::vector<std::string> list;
  list.reserve(value.array.size());
  for (const JsonValue& element : value.array) {
    auto text = json_string(element);
    if (!text) return fail(text.error());
    list.push_back(std::move(*text));
  }
  return list;
}

Expected<std::unordered_map<std::string, std::int32_t>> json_string_int32_map(const JsonValue& value) {
  if (value.kind != JsonValue::Kind::object) return fail("expected an object, found " + std::string(json_kind_name(value)));
  std::unordered_map<std::string, std::int32_t> map;
  for (const auto& [key, element] : value.object) {
    auto number = json_int32(element);
    if (!number) return fail(number.error());
    map[key] = *number;
  }
  return map;
}

Expected<std::unordered_map<std::int32_t, std::vector<std::int32_t>>> json_item_skin_map(const JsonValue& value) {
  if (value.kind != JsonValue::Kind::object) return fail("expected an object, found " + std::string(json_kind_name(value)));
  std::unordered_map<std::int32_t, std::vector<std::int32_t>> map;
  for (const auto& [key, element] : value.object) {
    std::int32_t item = 0;
    const char* first = key.data();
    const char* last = key.data() + key.size();
    // from_chars takes an optional "-" and digits only: no "+", no spaces.
    const auto [end, ec] = std::from_chars(first, last, item);
    if (key.empty() || ec != std::errc() || end != last) return fail("invalid item kind key \"" + key + "\"");
    auto skins = json_int32_list(element);
    if (!skins) return fail(skins.error());
    map[item] = std::move(*skins);
  }
  return map;
}

Expected<UtcTime> json_date_time(const JsonValue& value) {
  if (value.kind != JsonValue::Kind::string) return fail("expected a date-time string, found " + std::string(json_kind_name(value)));
  return parse_rfc3339(value.string);
}

void append_int32_list(std::string& out, const std::vector<std::int32_t>& list) {
  out += '[';
  for (std::size_t i = 0; i < list.size(); ++i) {
    if (i) out += ',';
    out += std::to_string(list[i]);
  }
  out += ']';
}

void append_item_skin_map(std::string& out, const std::unordered_map<std::int32_t, std::vector<std::int32_t>>& map) {
  out += '{';
  bool first = true;
  for (const auto& [item, skins] : map) {
    if (!first) out += ',';
    first = false;
    out += '"';
    out += std::to_string(item);
    out += "\":";
    append_int32_list(out, skins);
  }
  out += '}';
}

}  // namespace velmoran::backend::detail
