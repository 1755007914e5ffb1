/*
 * Decides who may use a locked stack, trades stacks between a slot and the cursor, and tests
 * whether a stack would fit a grid. The lock checks and the fit test only read; the exchange edits
 * both slots in place and raises their change flags before it looks at the contents. Halving is
 * left to take_half_from_slot.
 */
#include "modules/inventory/exchange.h"

#include <string>
#include <utility>

#include "modules/inventory/grid.h"

namespace velmoran::modules::inventory {

bool stack_usable_by_tag(const ItemStack& stack, std::optional<std::string_view> tag) {
  if (!stack.lock_hash) return true;
  return tag && *stack.lock_hash == *tag;
}

bool stack_usable_by(const ItemStack& stack, std::optional<std::string_view> user_id) {
  if (!stack.lock_hash) return true;
  if (!user_id) return false;
  return *stack.lock_hash == owner_tag(*user_id);
}

void exchange_with_cursor(Slot& slot, ReplicatedField<Slot>& cursor, bool half) {
  Slot& held = cursor.value;
  slot.is_dirty = true;
  held.is_dirty = true;
  cursor.dirty = true;
  cursor.is_setted = true;

  if (!held.stack) {
    if (!slot.stack) return;
    if (half && slot.stack->count > 1) {
      held.stack = take_half_from_slot(slot);
    } else {
      held.stack = std::move(slot.stack);
      // A moved-from optional still counts as engaged, so without the reset the emptied slot would
      // still look occupied.
      slot.stack.reset();
    }
    return;
  }
  if (!slot.stack) {
    if (half && held.stack->count > 1) {
      slot.stack = take_half_from_slot(held);
    } else {
      slot.stack = std::move(held.stack);
      held.stack.reset();
    }
    return;
  }
  if (slot.stack->kind() == held.stack->kind()) {
    const std::uint64_t limit = slot.stack->stack_limit();
    // A stack already over its limit yields 0 room; the plain subtraction would wrap around to a
    // huge unsigned number.
    const std::uint64_t room = slot.stack->count >= limit ? 0 : limit - slot.stack->count;
    if (room < held.stack->count) {
      slot.stack->count += room;
      held.stack->count -= room;
    } else {
      slot.stack->count += held.stack->count;
      held.stack.reset();
    }
    return;
  }
  std::swap(slot.stack, held.stack);
}

bool stack_fits_grid(const Grid& grid, const ItemStack& stack) {
  std::uint64_t remaining = stack.count;
  if (remaining == 0) return true;
  for (const Slot& slot : grid.slots) {
    std::uint64_t share = 0;
    if (!slot.stack) {
      share = stack.stack_limit();
    } else if (slot.stack->kind() == stack.kind()) {
      const std::uint64_t limit = slot.stack->stack_limit();
      share = slot.stack->count >= limit ? 0 : limit - slot.stack->count;
    }
    if (share >= remaining) return true;
    // Reached only with `share` below `remaining`, so it cannot wrap: 25 items against shares of
    // 10, 0 and 10 leave 5.
    remaining -= share;
  }
  return false;
}

}  // namespace velmoran::modules::inventory
