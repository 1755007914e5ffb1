#include "modules/traps/held.h"

#include "core/ecs/try_read.h"
#include "modules/resurrection/components.h"

namespace velmoran::modules::traps {

bool is_held(const ecs::World& world, TrappedEntities& trapped, ecs::Entity entity) {
  const auto entry = trapped.trap_of.find(entity);
  if (entry == trapped.trap_of.end()) return false;
  const ecs::Entity trap_entity = entry->second;
  const TrapComponent* trap = ecs::try_get<TrapComponent>(world, trap_entity);
  if (trap == nullptr) {
    if (world.is_alive(trap_entity)) return true;
    trapped.trap_of.erase(entry);
    return false;
  }
  if (!trap->held || trap->held->entity != entity) {
    trapped.trap_of.erase(entry);
    return false;
  }
  const auto* counter = ecs::try_get<resurrection::ResurrectionComponent>(world, entity);
  if (counter != nullptr) return trap->held->resurrection == counter->counter;
  return !trap->held->resurrection.has_value();
}

TrapHold hold_on(const ecs::World& world, ecs::Entity target) {
  const auto* counter = ecs::try_get<resurrection::ResurrectionComponent>(world, target);
  return TrapHold{target, counter == nullptr ? std::nullopt : std::optional(counter->counter)};
}

void start_holding(TrapComponent& trap, TrapHold hold, std::optional<std::uint64_t> target_id) {
  trap.held = hold;
  trap.trapped_id.value = target_id;
  trap.trapped_id.dirty = true;
  trap.trapped_id.is_setted = false;
}

}  // namespace velmoran::modules::traps
