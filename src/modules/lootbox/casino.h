#pragma once
// The casino's prize lists ("casino.sets", "casino.premium_sets"): each prize
// names an item kind, a count, a durability fraction and a price. Reading a
// list adds cheaper worn variants of the single items that have durability.
#include <cstdint>
#include <string_view>
#include <vector>

#include "core/argconfig/config.h"
#include "modules/inventory/item_kinds.h"
#include "modules/inventory/items_database.h"
#include "utils/expected.h"

namespace velmoran::modules::lootbox {

struct CasinoPrize {
  inventory::ItemType item_type = inventory::kNoItem;
  std::int32_t count = 1;
  // Fraction of the item's full durability.
  float durability = 1.0f;
  std::int32_t price = 0;
};

// The list at `key`: every element a table with "item_type" (required, a kind
// name in any letter case), "count" (1; 0 up to 2^31-1), "durability" (1.0)
// and "price" (required, 32 bits); other members are ignored. The first
// failing element fails the list. The configured prizes come first, then, for
// each prize of count 1 whose item has durability, in prize order, variants
// worn to 0.1 (only when the item's repair price r is above 0), 0.5 and 0.75,
// priced |price - int(r x 0.9)|, |price - int(r x 0.5)| and
// |price - int(r x 0.25)|. A prize whose kind `database` holds no record for
// fails the list.
Expected<std::vector<CasinoPrize>> read_casino_prize_list(const Config& config, std::string_view key,
                                                          const inventory::ItemsDatabase& database);
// The same against the process-wide items database.
Expected<std::vector<CasinoPrize>> read_casino_prize_list(const Config& config, std::string_view key);

}  // namespace velmoran::modules::lootbox
