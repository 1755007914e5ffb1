/*
 * Checks a saved inventory for damage and copies a saved inventory over a live one, collecting the
 * stacks it displaces. The check is separate: restore_saved_inventory does not repeat it, so the
 * caller has to run saved_inventory_damage first. Displaced stacks are taken out before the saved
 * ones are written, and both pass through the same binding of personal items.
 */
#include "modules/serialization/restore.h"

#include <cstddef>
#include <string>
#include <utility>

#include "modules/inventory/item_stack.h"

namespace velmoran::modules::serialization {
namespace {

// Leaves the stack as it is when there is no tag, when it already has a lock, or when the database
// does not know its kind. An existing owner is therefore never replaced, and a second call with
// the same tag changes nothing.
void bind_to_owner(inventory::ItemStack& stack, const std::optional<std::string>& tag,
                   const inventory::ItemsDatabase& database) {
  if (!tag || stack.lock_hash) return;
  const inventory::ItemInfo* info = inventory::find_item_info(database, stack.kind());
  if (info != nullptr && info->personal) stack.lock_hash = *tag;
}

// The saved slot replaces the live one; what the live slot held joins the
// stacks handed back.
void restore_slot(ReplicatedField<inventory::Slot>& live, const inventory::Slot& saved, const std::optional<std::string>& tag,
                  const inventory::ItemsDatabase& database, std::vector<inventory::ItemStack>& previous) {
  if (live.value.stack) previous.push_back(*std::exchange(live.value.stack, std::nullopt));
  // The saved slot's own flag is ignored; true marks even a slot that becomes empty, so that the
  // client hears of it.
  inventory::Slot slot{saved.stack, true};
  if (slot.stack) bind_to_owner(*slot.stack, tag, database);
  live.set(std::move(slot));
}

template <class T>
void restore_field(ReplicatedField<T>& live, const ReplicatedField<T>& saved) {
  live.set(saved.value);
}

}  // namespace

// Reports the first problem found, the grid size before any stack: 40 slots with a stack of 0
// items among them give "a grid of 40 slots, not 45".
std::optional<std::string> saved_inventory_damage(const inventory::InventoryComponent& saved) {
  const auto& slots = saved.grid.slots;
  if (slots.size() != inventory::kPlayerGridSlots) {
    return "a grid of " + std::to_string(slots.size()) + " slots, not " + std::to_string(inventory::kPlayerGridSlots);
  }
  for (std::size_t i = 0; i < slots.size(); ++i) {
    if (slots[i].stack && slots[i].stack->count == 0) return "a stack of 0 items in grid slot " + std::to_string(i);
  }
  const std::pair<const inventory::Slot*, const char*> others[] = {
      {&saved.cursor.value, "on the cursor"}, {&saved.hat_slot.value, "in the hat slot"},
      {&saved.shield_slot.value, "in the shield slot"}};
  for (const auto& [slot, where] : others) {
    if (slot->stack && slot->stack->count == 0) return std::string("a stack of 0 items ") + where;
  }
  return std::nullopt;
}

std::vector<inventory::ItemStack> restore_saved_inventory(inventory::InventoryComponent& live,
                                                          const inventory::InventoryComponent& saved,
                                                          std::optional<std::string_view> owner,
                                                          const inventory::ItemsDatabase& database) {
  const std::optional<std::string> tag = owner ? std::optional(inventory::owner_tag(*owner)) : std::nullopt;

  std::vector<inventory::ItemStack> previous;
  for (inventory::Slot& slot : live.grid.slots) {
    // Has to come before the grid is overwritten below, or these stacks would be lost.
    if (slot.stack) previous.push_back(*std::exchange(slot.stack, std::nullopt));
  }

  live.grid.slots = saved.grid.slots;
  live.grid.active = saved.grid.active;
  live.grid.is_dirty = true;
  for (inventory::Slot& slot : live.grid.slots) {
    slot.is_dirty = true;
    if (slot.stack) bind_to_owner(*slot.stack, tag, database);
  }

  restore_field(live.active_index, saved.active_index);
  // The live cursor, hat and shield are handed back after the grid: a player
  // who took an item up or put on a hat before the record came loses nothing.
  restore_slot(live.cursor, saved.cursor.value, tag, database, previous);
  restore_slot(live.hat_slot, saved.hat_slot.value, tag, database, previous);
  restore_slot(live.shield_slot, saved.shield_slot.value, tag, database, previous);
  restore_field(live.active_hat_type, saved.active_hat_type);
  restore_field(live.active_item_type, saved.active_item_type);
  restore_field(live.active_shield_type, saved.active_shield_type);

  // Binding waits until the cursor, hat and shield stacks have joined those of the grid, so one
  // pass covers them all.
  for (inventory::ItemStack& stack : previous) bind_to_owner(stack, tag, database);
  return previous;
}

}  // namespace velmoran::modules::serialization
