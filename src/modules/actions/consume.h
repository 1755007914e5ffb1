#pragma once
// The active-item step every native action takes before its effect.
#include <cstdint>
#include <optional>

#include "core/ecs/entity.h"
#include "core/ecs/storage.h"
#include "modules/inventory/components.h"

namespace velmoran::modules::actions {

// Checks that `entity` holds an item of `kind` in its active slot and, unless
// `dry_run`, uses one of it up (a stack of one leaves the slot empty). Answers
// the active slot's index, or none when the entity is dead, has no inventory
// or the active slot does not hold that kind. `kNoActiveItem` always passes,
// without touching any inventory (the answer is then slot 0).
std::optional<std::uint64_t> consume_active_item(ecs::Storage<inventory::InventoryComponent>* inventories,
                                                 ecs::Entity entity, std::uint16_t kind, bool dry_run);

// Asks the processor to bring in the active slot that consume_active_item
// will read for `entity`: nothing is changed and nothing is checked but the
// indices. It reads the inventory itself, so that should have been asked
// for a little earlier (Storage::prefetch_index).
void prefetch_active_slot(const ecs::Storage<inventory::InventoryComponent>* inventories, ecs::Entity entity);

}  // namespace velmoran::modules::actions
