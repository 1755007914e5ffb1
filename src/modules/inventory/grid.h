#pragma once
// The operations that put items into a grid or an inventory, clear an
// inventory and take half a slot out. Each takes over the stack it is given,
// hands back what did not fit, never stores a stack of count 0 in a grid slot
// and only flags what it changes (the inventory replication sends it).
#include <cstddef>
#include <cstdint>
#include <optional>

#include "modules/inventory/components.h"
#include "modules/inventory/item_stack.h"

namespace velmoran::modules::inventory {

// The first slot that items whose action kind is "none" try.
inline constexpr std::size_t kMaterialFirstSlot = 10;

// Merges into stacks of the same kind anywhere in the grid, then fills empty
// slots from index 0 on. Returns the rest that did not fit.
std::optional<ItemStack> add_stack_to_grid(Grid& grid, ItemStack stack);

// The same over the slots from `start` on only, merging only into stacks of
// the same kind whose `lock_hash` equals the incoming one. A start beyond the
// last slot places nothing.
std::optional<ItemStack> add_stack_to_grid_from(Grid& grid, ItemStack stack, std::size_t start);

// Gives a stack to a player: a hat or shield goes to its empty special slot
// (one item; the others on to the grid), items without an action to slots
// 10-44 first, everything else into the grid. Returns the rest.
std::optional<ItemStack> put_items_into_inventory(InventoryComponent& inventory, ItemStack stack);

// Empties the grid, cursor, hat and shield slots and resets the shown kinds to
// no item and the item skin to 0; the active index stays.
void clear_inventory(InventoryComponent& inventory);

// Takes COUNT items of KIND, all or nothing. The hat and shield slots count
// one item each when they hold the kind (whatever their stack's count), the
// grid stacks their counts; the cursor does not count. With enough, it takes
// the hat slot's stack, then the shield slot's, then grid stacks in index
// order (whole stacks, and part of the last one touched), stopping at COUNT,
// and flags every slot it empties or reduces, and the grid once it reaches
// it. False, changing nothing, when the inventory holds fewer; true at once
// for a count of 0.
bool take_items_of_kind(InventoryComponent& inventory, ItemType kind, std::uint64_t count);

// Takes the smaller half (all of a stack below 2) out of the slot.
std::optional<ItemStack> take_half_from_slot(Slot& slot);

}  // namespace velmoran::modules::inventory
