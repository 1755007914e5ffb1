#pragma once
// Bundles: named lists of items from the "bundles" settings table, read once
// at start-up. The start pack ("startpack") is what a spawning player may be
// given.
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/argconfig/config.h"
#include "modules/inventory/components.h"
#include "modules/inventory/item_list.h"
#include "modules/inventory/items_database.h"
#include "utils/expected.h"

namespace velmoran::modules::inventory {

using BundleItem = ItemCount;

// World resource, never changed after start-up: bundle name -> its items in
// configured order (a kind may repeat).
struct Bundles {
  std::map<std::string, std::vector<BundleItem>, std::less<>> bundles;

  // The items of the bundle, or nothing when there is no such bundle.
  const std::vector<BundleItem>* find(std::string_view name) const;
};

inline constexpr std::string_view kStartPackBundle = "startpack";

// Every entry of the table at `key`, each read with read_build_items at
// "<key>.<name>". A missing key, a value that is no table and the first
// failing list are errors; each names its key.
Expected<std::map<std::string, std::vector<BundleItem>, std::less<>>> read_bundle_table(const Config& config,
                                                                                         std::string_view key);

// The bundles of the "bundles" table; an error stops start-up.
Expected<Bundles> read_bundles_config(const Config& config);

// The kinds of `items` that have no record in `database`, each once, in
// order: a start pack gives nothing of them.
std::vector<ItemType> kinds_without_record(const std::vector<BundleItem>& items, const ItemsDatabase& database);

// Puts a new player's start items into its grid: each item of `pack` in
// order becomes a stack of a copy of its record with the item's count, a new
// identity and `user_id` (when the player has one) as its source. Items
// without an action (materials) fill the slots from kMaterialFirstSlot on
// first, then any slot; the others any slot. What does not fit is lost, and
// so is a kind without a record.
void add_start_pack(Grid& grid, const std::vector<BundleItem>& pack, const std::optional<std::string>& user_id,
                    const ItemsDatabase& database);

}  // namespace velmoran::modules::inventory
