#include "modules/inventory/item_list.h"

#include <string>

#include "core/argconfig/config_json.h"

namespace velmoran::modules::inventory {
namespace {

using Json = nlohmann::json;

Expected<ItemCount> read_entry(const Json& element) {
  if (!element.is_object()) return fail("invalid type: " + element.dump() + ", expected an item table");
  const auto item = element.find("item");
  if (item == element.end()) return fail(element.dump() + " is missing \"item\" field");
  if (item->is_structured() || item->is_null()) return fail("invalid type: " + item->dump() + ", expected a string");
  const std::string name = item->is_string() ? item->get<std::string>() : item->dump();
  const auto kind = parse_item_type(name);
  if (!kind) return fail("Can't parse item type: " + name);
  const auto count = element.find("count");
  if (count == element.end()) return fail(element.dump() + " is missing \"count\" field");
  const auto number = count->is_structured() ? std::nullopt : json_to_int(*count);
  if (!number) return fail("invalid type: " + count->dump() + ", expected an integer");
  if (*number < 0) return fail("invalid value: " + std::to_string(*number) + ", expected a count of 0 or more");
  return ItemCount{*kind, static_cast<std::uint64_t>(*number)};
}

}  // namespace

Expected<std::vector<ItemCount>> read_build_items(const Config& config, std::string_view key) {
  if (auto size = config.get_array_size(key); !size) return fail(size.error());
  std::vector<ItemCount> items;
  for (const Json& element : config.node(key)->value) {
    auto entry = read_entry(element);
    if (!entry) return fail(entry.error() + " for key `" + std::string(key) + "`");
    items.push_back(*entry);
  }
  return items;
}

}  // namespace velmoran::modules::inventory
