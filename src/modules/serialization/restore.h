#pragma once
// Putting a saved inventory back into a live one.
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "modules/inventory/components.h"
#include "modules/inventory/items_database.h"

namespace velmoran::modules::serialization {

// What makes a saved inventory unfit for a player, or nothing when it fits:
// a grid of another size than a player's 45 slots, or a stack of 0 items in
// a grid slot, on the cursor or in the hat or shield slot. The saved format
// itself admits both; only a damaged record holds them.
std::optional<std::string> saved_inventory_damage(const inventory::InventoryComponent& saved);

// Replaces the live inventory's grid, cursor, hat and shield slots, active
// index and shown kinds by the saved ones, flagging all of it for the client
// (the saved change flags are not used); the two skin numbers stay live.
// Personal stacks without an owner tag are bound to `owner` (a user id) when
// one is given. The stacks the live grid held come back in slot order, then
// those of the live cursor, hat and shield slots, bound by the same rule, for
// the caller to hand back to the player.
std::vector<inventory::ItemStack> restore_saved_inventory(inventory::InventoryComponent& live,
                                                          const inventory::InventoryComponent& saved,
                                                          std::optional<std::string_view> owner,
                                                          const inventory::ItemsDatabase& database);

}  // namespace velmoran::modules::serialization
