#include "modules/lootbox/casino.h"

#include <cmath>
#include <cstdlib>
#include <limits>
#include <string>

#include "core/argconfig/config_json.h"

namespace velmoran::modules::lootbox {
namespace {

using Json = nlohmann::json;
using inventory::ItemType;

constexpr std::string_view kNot32Bits = "an signed 32 bit integer";

Unexpected<std::string> missing(const Json& table, std::string_view member) {
  return fail(table.dump() + " is missing \"" + std::string(member) + "\" field");
}

Expected<std::int32_t> read_i32(const Json& value, std::string_view member) {
  const auto number = value.is_structured() ? std::nullopt : json_to_int(value);
  if (!number) return fail("invalid type for \"" + std::string(member) + "\": " + value.dump() + ", expected an integer");
  if (*number < std::numeric_limits<std::int32_t>::min() || *number > std::numeric_limits<std::int32_t>::max()) {
    return fail("invalid value for \"" + std::string(member) + "\": " + std::to_string(*number) + ", expected " +
                std::string(kNot32Bits));
  }
  return static_cast<std::int32_t>(*number);
}

// A kind by its name in any letter case; numbers and booleans are read as
// their written form, which names no kind.
Expected<ItemType> read_item_type(const Json& value) {
  if (value.is_structured() || value.is_null()) {
    return fail("invalid type for \"item_type\": " + value.dump() + ", expected a string");
  }
  const std::string text = value.is_string() ? value.get<std::string>() : value.dump();
  const auto type = inventory::parse_item_type(text);
  if (!type) return fail("unknown variant `" + text + "`, there are no variants");
  return *type;
}

Expected<CasinoPrize> read_casino_prize(const Json& element) {
  if (!element.is_object()) return fail("invalid type: " + element.dump() + ", expected a casino prize table");
  CasinoPrize prize;
  const auto kind = element.find("item_type");
  if (kind == element.end()) return missing(element, "item_type");
  auto type = read_item_type(*kind);
  if (!type) return fail(type.error());
  prize.item_type = *type;

  if (const auto count = element.find("count"); count != element.end()) {
    auto value = read_i32(*count, "count");
    if (!value) return fail(value.error());
    // A negative count would hand out nothing while costing the price.
    if (*value < 0) return fail("invalid value for \"count\": " + std::to_string(*value) + ", expected 0 or more");
    prize.count = *value;
  }
  if (const auto durability = element.find("durability"); durability != element.end()) {
    const auto value = durability->is_structured() ? std::nullopt : json_to_f64(*durability);
    if (!value) return fail("invalid type for \"durability\": " + durability->dump() + ", expected a number");
    prize.durability = static_cast<float>(*value);
  }
  const auto price = element.find("price");
  if (price == element.end()) return missing(element, "price");
  auto value = read_i32(*price, "price");
  if (!value) return fail(value.error());
  prize.price = *value;
  return prize;
}

// Truncation toward zero into 32 bits: 0 for NaN, the nearest end beyond the range.
std::int32_t truncate_i32(float x) {
  if (std::isnan(x)) return 0;
  if (x <= static_cast<float>(std::numeric_limits<std::int32_t>::min())) return std::numeric_limits<std::int32_t>::min();
  if (x >= static_cast<float>(std::numeric_limits<std::int32_t>::max())) return std::numeric_limits<std::int32_t>::max();
  return static_cast<std::int32_t>(x);
}

// |price - discount|, worked out in 64 bits and held within 32 so that no
// pair of prices wraps into a negative price.
std::int32_t worn_price(std::int32_t price, std::int32_t discount) {
  const std::int64_t difference = std::llabs(static_cast<std::int64_t>(price) - discount);
  return static_cast<std::int32_t>(std::min<std::int64_t>(difference, std::numeric_limits<std::int32_t>::max()));
}

}  // namespace

Expected<std::vector<CasinoPrize>> read_casino_prize_list(const Config& config, std::string_view key,
                                                          const inventory::ItemsDatabase& database) {
  if (auto size = config.get_array_size(key); !size) return fail(size.error());
  const ConfigNode* node = config.node(key);
  std::vector<CasinoPrize> prizes;
  for (const Json& element : node->value) {
    auto prize = read_casino_prize(element);
    if (!prize) return fail(std::string(key) + ": " + prize.error());
    prizes.push_back(*prize);
  }

  std::vector<CasinoPrize> worn;
  for (const CasinoPrize& prize : prizes) {
    const inventory::ItemInfo* info = inventory::find_item_info(database, prize.item_type);
    if (info == nullptr) {
      return fail(std::string(key) + ": no item record for \"" + std::string(inventory::item_type_name(prize.item_type)) +
                  "\"");
    }
    if (!info->has_durability || prize.count != 1) continue;
    const float repair = static_cast<float>(info->repair_price);
    auto variant = [&](float durability, float share) {
      worn.push_back(CasinoPrize{prize.item_type, 1, durability, worn_price(prize.price, truncate_i32(repair * share))});
    };
    if (repair > 0.0f) variant(0.1f, 0.9f);
    variant(0.5f, 0.5f);
    variant(0.75f, 0.25f);
  }
  prizes.insert(prizes.end(), worn.begin(), worn.end());
  return prizes;
}

Expected<std::vector<CasinoPrize>> read_casino_prize_list(const Config& config, std::string_view key) {
  return read_casino_prize_list(config, key, inventory::items_database());
}

}  // namespace velmoran::modules::lootbox
