#include "modules/actions/consume.h"

#include <cstdint>

#include "modules/actions/invocations.h"

namespace velmoran::modules::actions {

std::optional<std::uint64_t> consume_active_item(ecs::Storage<inventory::InventoryComponent>* inventories,
                                                 ecs::Entity entity, std::uint16_t kind, bool dry_run) {
  if (kind == kNoActiveItem) return std::uint64_t{0};
  if (inventories == nullptr) return std::nullopt;
  // The storage finds only the components of living entities.
  inventory::InventoryComponent* inventory = inventories->get_mut(entity);
  if (inventory == nullptr) return std::nullopt;
  inventory->grid.is_dirty = true;
  const std::uint64_t active = inventory->active_index.value;
  auto& slots = inventory->grid.slots;
  if (active >= slots.size()) return std::nullopt;
  inventory::Slot& slot = slots[static_cast<std::size_t>(active)];
  if (!slot.stack || slot.stack->kind() != kind) return std::nullopt;
  if (!dry_run) {
    slot.is_dirty = true;
    if (slot.stack->count < 2) {
      slot.stack.reset();
    } else {
      slot.stack->count -= 1;
    }
  }
  return active;
}

void prefetch_active_slot(const ecs::Storage<inventory::InventoryComponent>* inventories, ecs::Entity entity) {
  if (inventories == nullptr) return;
  const inventory::InventoryComponent* inventory = inventories->get_index(entity.index);
  if (inventory == nullptr) return;
  const auto& slots = inventory->grid.slots;
  const std::uint64_t active = inventory->active_index.value;
  if (active >= slots.size()) return;
  // The stack's kind is near the slot's start (its first 64 bytes, which may
  // span two lines); whether the slot holds a stack at all is told by the
  // optional's last bytes.
  // The addresses are worked out as numbers: the last slot's line may lie
  // past the array, which a prefetch may name but a pointer may not.
  const inventory::Slot& slot = slots[static_cast<std::size_t>(active)];
  const auto start = reinterpret_cast<std::uintptr_t>(&slot);
  __builtin_prefetch(reinterpret_cast<const void*>(start));
  __builtin_prefetch(reinterpret_cast<const void*>(start + 63));
  __builtin_prefetch(reinterpret_cast<const void*>(reinterpret_cast<std::uintptr_t>(&slot.stack) + sizeof(slot.stack) - 1));
}

}  // namespace velmoran::modules::actions
