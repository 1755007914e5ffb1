/*
 * Takes break events from the channel and, for each entity that still has an inventory, moves a
 * spare stack of the broken kind into the emptied place. The move changes nothing until both a
 * source and an empty target are found.
 */
#include "modules/inventory/systems/break_handler.h"

#include <utility>

#include "core/gameworld/system_registry.h"

namespace velmoran::modules::inventory {

bool replace_broken_item(InventoryComponent& inventory, const BreakItemEvent& broken) {
  Grid& grid = inventory.grid;
  if (grid.slots.empty()) return false;
  Slot* source = nullptr;
  for (Slot& slot : grid.slots) {
    if (slot.stack && slot.stack->kind() == broken.item_type && slot.stack->count > 0) {
      source = &slot;
      break;
    }
  }
  if (source == nullptr) return false;

  Slot* target = nullptr;
  if (broken.broken_slot.is_shield) {
    target = &inventory.shield_slot.value;
  } else if (broken.broken_slot.grid_index < grid.slots.size()) {
    target = &grid.slots[static_cast<std::size_t>(broken.broken_slot.grid_index)];
  }
  // The source holds a stack and the target must not, so the two can never be the same slot.
  if (target == nullptr || target->stack) return false;

  grid.is_dirty = true;
  source->is_dirty = true;
  target->stack = std::move(source->stack);
  // A moved-from optional still counts as filled, so without the reset the source slot would keep
  // a hollow stack.
  source->stack.reset();
  target->is_dirty = true;
  // The shield slot lies outside the grid and carries its own replication flags.
  if (broken.broken_slot.is_shield) {
    inventory.shield_slot.dirty = true;
    inventory.shield_slot.is_setted = true;
  }
  return true;
}

void BreakItemHandlerSystem::run(ecs::World& world) {
  core::gameworld::timed_run(world, timer_name, [&] {
    auto& channel = world.fetch_mut<ecs::EventChannel<BreakItemEvent>>();
    if (!reader_) reader_ = channel.register_reader();
    auto& inventories = world.write<InventoryComponent>();
    for (const BreakItemEvent& broken : channel.read(*reader_)) {
      // get_mut finds nothing for an entity that is gone.
      if (InventoryComponent* inventory = inventories.get_mut(broken.entity)) replace_broken_item(*inventory, broken);
    }
  });
}

}  // namespace velmoran::modules::inventory
