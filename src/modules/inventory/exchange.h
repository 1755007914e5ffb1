#pragma once
// The rules shared by every request that moves stacks between a slot and the
// player's cursor or between a container and the player's grid: who may use
// a personal stack, how a slot and the cursor exchange, and whether a whole
// stack fits into a grid.
#include <cstdint>
#include <optional>
#include <string_view>

#include "modules/inventory/components.h"
#include "modules/inventory/item_stack.h"
#include "modules/transform/replicated_field.h"

namespace velmoran::modules::inventory {

// A stack without a `lock_hash` is usable by everyone; a bound stack only by
// the player whose owner tag it carries, never by a player without a user id.
bool stack_usable_by(const ItemStack& stack, std::optional<std::string_view> user_id);

// The same with the player's owner tag already computed (none: no user id).
bool stack_usable_by_tag(const ItemStack& stack, std::optional<std::string_view> owner_tag);

// Exchanges `slot` and the cursor once the caller has accepted the request
// (index in range, not both empty, cursor stack usable):
//  - cursor empty: the slot's stack (its smaller half with `half` and more
//    than one item) goes to the cursor;
//  - slot empty: the cursor's stack (its smaller half with `half`) goes to
//    the slot;
//  - same kind: the cursor fills the slot up to the slot stack's limit and
//    keeps the rest;
//  - different kinds: the two stacks change places.
// Flags the slot, the cursor slot and both cursor change flags.
void exchange_with_cursor(Slot& slot, ReplicatedField<Slot>& cursor, bool half);

// Whether the whole stack finds room in the grid, counting the room that
// add_stack_to_grid fills: an empty slot takes up to the stack's limit, a
// slot of the same kind up to its own limit. A stack of 0 items always fits.
bool stack_fits_grid(const Grid& grid, const ItemStack& stack);

// A grid index from a request: a negative 32-bit index widened with its sign
// is out of range for every grid.
inline bool grid_index_in_range(std::int32_t index, std::size_t slot_count) {
  return static_cast<std::uint64_t>(static_cast<std::int64_t>(index)) < slot_count;
}

}  // namespace velmoran::modules::inventory
