#include "modules/inventory/chest.h"

#include <cstddef>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "core/argconfig/config_json.h"
#include "core/argconfig/settings_reader.h"

namespace velmoran::modules::inventory {
namespace {

using Json = nlohmann::json;

constexpr std::string_view kCantParse = "Can't parse";

std::string debug_form(const Json& value) { return value.dump(); }

// The configuration's text reading of a scalar: texts as they are, numbers
// and booleans as their written form; tables and lists do not read.
Expected<std::string> scalar_text(const Json& value) {
  if (value.is_string()) return value.get<std::string>();
  if (value.is_boolean()) return std::string(value.get<bool>() ? "true" : "false");
  if (value.is_number()) return value.dump();
  return fail("invalid type: " + debug_form(value) + ", expected a string");
}

// An entry without "count", or naming no item kind, is a configuration error
// (thrown naming `key`); any other fault only fails the list.
Expected<ChestItem> read_list_element(const Json& element, std::string_view key, std::size_t index) {
  if (!element.is_object()) return fail("invalid type: " + debug_form(element) + ", expected a map");
  const auto item = element.find("item");
  if (item == element.end()) return fail(debug_form(element) + " is missing item field");
  auto text = scalar_text(*item);
  if (!text) return fail(text.error());
  auto kind = parse_item_type(*text);
  if (!kind) {
    throw settings::SettingsError(std::string(key),
                                  "chest entry " + std::to_string(index) + " names no item kind \"" + *text + "\"");
  }
  const auto count = element.find("count");
  if (count == element.end()) {
    throw settings::SettingsError(std::string(key), "chest entry " + std::to_string(index) + " is missing \"count\"");
  }
  const std::optional<std::int64_t> value = json_to_int(*count);
  if (!value) return fail("invalid type: " + debug_form(*count) + ", expected i64");
  // Chest counts are unsigned: a negative count is no count.
  if (*value < 0) return fail("invalid value: " + debug_form(*count) + ", expected u64");
  return ChestItem{*kind, static_cast<std::uint64_t>(*value)};
}

std::optional<ChestItem> read_preset(const Json& record) {
  const Json* item = nullptr;
  const Json* count = nullptr;
  if (record.is_array()) {
    if (record.size() != 2) return std::nullopt;
    item = &record[0];
    count = &record[1];
  } else if (record.is_object()) {
    const auto i = record.find("item");
    const auto c = record.find("count");
    if (i == record.end() || c == record.end()) return std::nullopt;
    item = &*i;
    count = &*c;
  } else {
    return std::nullopt;
  }
  if (!item->is_string() || !count->is_number_unsigned()) return std::nullopt;
  auto kind = parse_item_type(item->get_ref<const std::string&>());
  if (!kind) return std::nullopt;
  return ChestItem{*kind, count->get<std::uint64_t>()};
}

}  // namespace

Expected<std::vector<ChestItem>> read_item_preset_list_json(std::string_view text) {
  // A member named twice in one object is a fault, which the parser itself
  // would let pass (the last one winning).
  std::vector<std::set<std::string>> open_objects;
  bool repeated_member = false;
  const auto watch = [&](int, Json::parse_event_t event, Json& parsed) {
    if (event == Json::parse_event_t::object_start) {
      open_objects.emplace_back();
    } else if (event == Json::parse_event_t::object_end) {
      if (!open_objects.empty()) open_objects.pop_back();
    } else if (event == Json::parse_event_t::key && !open_objects.empty()) {
      if (!open_objects.back().insert(parsed.get<std::string>()).second) repeated_member = true;
    }
    return true;
  };
  const Json root = Json::parse(text.begin(), text.end(), watch, /*allow_exceptions=*/false);
  if (root.is_discarded() || repeated_member || !root.is_array()) return fail(std::string(kCantParse));
  std::vector<ChestItem> items;
  items.reserve(root.size());
  for (const Json& record : root) {
    auto item = read_preset(record);
    if (!item) return fail(std::string(kCantParse));
    items.push_back(*item);
  }
  return items;
}

Expected<std::vector<ChestItem>> read_chest_items(const Config& config, std::string_view key) {
  const ConfigNode* node = config.node(key);
  if (node != nullptr && node->value.is_array()) {
    std::vector<ChestItem> items;
    items.reserve(node->value.size());
    for (const Json& element : node->value) {
      auto item = read_list_element(element, key, items.size());
      if (!item) return fail(item.error());
      items.push_back(*item);
    }
    return items;
  }
  auto text = config.get_string(key);
  if (!text) return fail(std::string(key) + ": " + text.error());
  return read_item_preset_list_json(*text);
}

void read_chest_config(ChestTemplate& chest, std::string_view prefix, const Config& config) {
  auto items = read_chest_items(config, std::string(prefix) + ".chest.items");
  if (items) chest.items = std::move(*items);
}

}  // namespace velmoran::modules::inventory
