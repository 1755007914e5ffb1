/*
 * Places, removes and clears item stacks in a grid and the special slots, raising the flags that
 * mark a change. Both add functions run through one routine that merges first and fills empty
 * slots second; putting items into an inventory may try a special slot or the later grid slots
 * before that, passing the leftover from step to step. An empty optional means that nothing is
 * left over. Removal counts everything first, so a refusal leaves the inventory untouched.
 */
#include "modules/inventory/grid.h"

#include <algorithm>
#include <cstdint>
#include <initializer_list>
#include <utility>

namespace velmoran::modules::inventory {
namespace {

// `match_lock_hash` restricts merging only; the second pass puts a stack into an empty slot
// whatever its lock. The grid flag goes up even when nothing can be placed.
std::optional<ItemStack> add_to_slots(Grid& grid, ItemStack stack, std::size_t start, bool match_lock_hash) {
  grid.is_dirty = true;
  if (start >= grid.slots.size()) return stack.count == 0 ? std::nullopt : std::optional<ItemStack>(std::move(stack));

  // Merge into stacks of the same kind. Durability, owner tag and source of
  // the incoming items are lost when they join an existing stack. A slot of
  // the kind is flagged even when it has no room.
  for (std::size_t i = start; i < grid.slots.size(); ++i) {
    Slot& slot = grid.slots[i];
    if (!slot.stack || slot.stack->kind() != stack.kind()) continue;
    if (match_lock_hash && slot.stack->lock_hash != stack.lock_hash) continue;
    slot.is_dirty = true;
    const std::uint64_t limit = slot.stack->stack_limit();
    const std::uint64_t room = slot.stack->count >= limit ? 0 : limit - slot.stack->count;
    // With a limit of 20, a slot at 15 and 8 incoming items, 5 go in below and 3 travel on to the
    // next slot.
    if (room >= stack.count) {
      slot.stack->count += stack.count;
      return std::nullopt;
    }
    slot.stack->count += room;
    stack.count -= room;
  }
  // Keeps a stack that arrived with 0 items from occupying an empty slot.
  if (stack.count == 0) return std::nullopt;

  // Fill empty slots, each up to the stack limit.
  for (std::size_t i = start; i < grid.slots.size(); ++i) {
    Slot& slot = grid.slots[i];
    if (slot.stack) continue;
    // A limit of 0 can fill no slot: stop rather than store empty stacks.
    if (stack.stack_limit() == 0) break;
    slot.is_dirty = true;
    if (stack.stack_limit() >= stack.count) {
      slot.stack = std::move(stack);
      return std::nullopt;
    }
    // Copying the whole stack gives the part the same item and lock as the rest; only the count
    // differs.
    ItemStack part = stack;
    part.count = stack.stack_limit();
    stack.count -= part.count;
    slot.stack = std::move(part);
  }
  return stack;
}

// Puts one item of a hat or shield into its empty special slot; the other
// items, if any, come back to go to the grid.
std::optional<ItemStack> put_into_special_slot(ReplicatedField<Slot>& field, ItemStack stack) {
  std::optional<ItemStack> rest;
  // Splits only above the stack limit: 3 items with a limit of 1 leave one here and return 2,
  // while 3 with a limit of 5 move in whole.
  if (stack.count >= 2 && stack.count > stack.stack_limit()) {
    ItemStack others = stack;
    others.count = stack.count - 1;
    stack.count = 1;
    rest = std::move(others);
  }
  field.value.stack = std::move(stack);
  field.value.is_dirty = true;
  field.dirty = true;
  field.is_setted = true;
  return rest;
}

void clear_field(ReplicatedField<Slot>& field) {
  field.value.is_dirty = true;
  field.value.stack.reset();
  field.dirty = true;
  field.is_setted = true;
}

bool holds_kind(const ReplicatedField<Slot>& field, ItemType kind) {
  return field.value.stack && field.value.stack->kind() == kind;
}

// Stops at the largest 64-bit value, since a wrapped total could look too small and refuse a count
// that is held.
std::uint64_t saturating_add(std::uint64_t a, std::uint64_t b) {
  return b > UINT64_MAX - a ? UINT64_MAX : a + b;
}

}  // namespace

bool take_items_of_kind(InventoryComponent& inventory, ItemType kind, std::uint64_t count) {
  std::uint64_t held = 0;
  if (holds_kind(inventory.hat_slot, kind)) ++held;
  if (holds_kind(inventory.shield_slot, kind)) ++held;
  for (const Slot& slot : inventory.grid.slots) {
    if (slot.stack && slot.stack->kind() == kind) held = saturating_add(held, slot.stack->count);
  }
  if (held < count) return false;
  if (count == 0) return true;

  std::uint64_t left = count;
  for (ReplicatedField<Slot>* field : {&inventory.hat_slot, &inventory.shield_slot}) {
    if (!holds_kind(*field, kind)) continue;
    clear_field(*field);
    if (--left == 0) return true;
  }
  inventory.grid.is_dirty = true;
  for (Slot& slot : inventory.grid.slots) {
    if (!slot.stack || slot.stack->kind() != kind) continue;
    slot.is_dirty = true;
    // Strictly greater, so a stack of exactly `left` items is removed instead of staying with
    // count 0. Taking 7 from stacks of 5 and 4 removes the first and leaves 2 in the second.
    if (slot.stack->count > left) {
      slot.stack->count -= left;
      return true;
    }
    left -= slot.stack->count;
    slot.stack.reset();
    if (left == 0) return true;
  }
  return true;
}

std::optional<ItemStack> add_stack_to_grid(Grid& grid, ItemStack stack) {
  return add_to_slots(grid, std::move(stack), 0, false);
}

std::optional<ItemStack> add_stack_to_grid_from(Grid& grid, ItemStack stack, std::size_t start) {
  return add_to_slots(grid, std::move(stack), start, true);
}

std::optional<ItemStack> put_items_into_inventory(InventoryComponent& inventory, ItemStack stack) {
  // Read before the move below, because the choice of grid slots needs it after `stack` has been
  // moved from.
  const ItemActionKind action = stack.item.item_action.kind;
  std::optional<ItemStack> rest = std::move(stack);
  if (action == ItemActionKind::hat && !inventory.hat_slot.value.stack) {
    rest = put_into_special_slot(inventory.hat_slot, std::move(*rest));
  } else if (action == ItemActionKind::shield && !inventory.shield_slot.value.stack) {
    rest = put_into_special_slot(inventory.shield_slot, std::move(*rest));
  }
  if (!rest) return std::nullopt;
  if (action == ItemActionKind::none) {
    // What finds no place here still gets the whole grid below, where merging no longer compares
    // locks.
    rest = add_stack_to_grid_from(inventory.grid, std::move(*rest), kMaterialFirstSlot);
    if (!rest) return std::nullopt;
  }
  return add_stack_to_grid(inventory.grid, std::move(*rest));
}

void clear_inventory(InventoryComponent& inventory) {
  inventory.grid.is_dirty = true;
  for (Slot& slot : inventory.grid.slots) {
    slot.is_dirty = true;
    slot.stack.reset();
  }
  clear_field(inventory.cursor);
  clear_field(inventory.hat_slot);
  clear_field(inventory.shield_slot);
  inventory.active_hat_type.set(kNoItem);
  inventory.active_item_type.set(kNoItem);
  inventory.active_shield_type.set(kNoItem);
  if (inventory.active_item_skin_idx.value != 0) inventory.active_item_skin_idx.set(0);
}

std::optional<ItemStack> take_half_from_slot(Slot& slot) {
  slot.is_dirty = true;
  if (!slot.stack || slot.stack->count < 2) {
    std::optional<ItemStack> taken = std::move(slot.stack);
    slot.stack.reset();
    return taken;
  }
  ItemStack half = *slot.stack;
  // Rounds down: 5 items give 2 and leave 3. The check above guarantees at least 2 items, so
  // neither part is empty.
  half.count = slot.stack->count / 2;
  slot.stack->count -= half.count;
  return half;
}

}  // namespace velmoran::modules::inventory
