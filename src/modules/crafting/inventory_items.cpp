/*
 * Counts, takes and trial-fits items in saturating 64-bit arithmetic. Taking a whole price first
 * tests every line against the grid and touches slots only when that passes, while the fitting
 * question is answered on a copy of the inventory.
 */
#include "modules/crafting/inventory_items.h"

#include <limits>
#include <optional>

#include "modules/inventory/grid.h"

namespace velmoran::modules::crafting {

namespace {
constexpr std::uint64_t kMax = std::numeric_limits<std::uint64_t>::max();
}

std::uint64_t saturating_mul(std::uint64_t a, std::uint64_t b) {
  // Dividing first detects the overflow before it happens, and the zero test keeps the division
  // defined: with `a` 2 and `b` 2^63, `kMax / a` is 2^63-1, so the result is `kMax`.
  if (a != 0 && b > kMax / a) return kMax;
  return a * b;
}

std::uint64_t count_items(const inventory::Grid& grid, inventory::ItemType kind) {
  std::uint64_t total = 0;
  for (const inventory::Slot& slot : grid.slots) {
    if (!slot.stack || slot.stack->kind() != kind) continue;
    total = slot.stack->count > kMax - total ? kMax : total + slot.stack->count;
  }
  return total;
}

bool holds_items(const inventory::Grid& grid, const ItemAmounts& items, std::uint64_t times) {
  for (const ItemAmount& line : items) {
    const std::uint64_t needed = saturating_mul(static_cast<std::uint64_t>(line.count), times);
    if (needed == 0) continue;
    // A product of `kMax` may have been cut off, so it is refused outright; a count that saturated
    // at the same value would otherwise pass.
    if (needed == kMax || count_items(grid, line.item) < needed) return false;
  }
  return true;
}

bool take_items(inventory::Grid& grid, inventory::ItemType kind, std::uint64_t count) {
  if (count_items(grid, kind) < count) return false;
  // Taking 5 from a first slot of 4 and a last slot of 3 empties the last slot, then leaves 2 in
  // the first.
  for (auto slot = grid.slots.rbegin(); slot != grid.slots.rend() && count > 0; ++slot) {
    if (!slot->stack || slot->stack->kind() != kind) continue;
    const std::uint64_t taken = slot->stack->count < count ? slot->stack->count : count;
    slot->stack->count -= taken;
    count -= taken;
    if (slot->stack->count == 0) slot->stack.reset();
    slot->is_dirty = true;
    grid.is_dirty = true;
  }
  return true;
}

bool take_all_items(inventory::Grid& grid, const ItemAmounts& items, std::uint64_t times) {
  if (!holds_items(grid, items, times)) return false;
  for (const ItemAmount& line : items) {
    (void)take_items(grid, line.item, saturating_mul(static_cast<std::uint64_t>(line.count), times));
  }
  return true;
}

std::uint64_t fitting_count(const inventory::InventoryComponent& inventory, const inventory::ItemInfo& item,
                            std::uint64_t wanted) {
  if (wanted == 0) return 0;
  inventory::InventoryComponent trial = inventory;
  const std::optional<inventory::ItemStack> rest =
      inventory::put_items_into_inventory(trial, inventory::make_item_stack(item, wanted));
  // `rest` is what found no room: 10 wanted with 4 left over gives 6.
  return rest ? wanted - rest->count : wanted;
}

}  // namespace velmoran::modules::crafting
