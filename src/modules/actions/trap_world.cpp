#include "modules/actions/trap_world.h"

#include "core/ecs/event_channel.h"
#include "entities/traps.h"
#include "modules/traps/held.h"

namespace velmoran::modules::actions {

TrapWorld::TrapWorld(ecs::World& world)
    : world_(&world), trapped_(world.try_fetch_mut<traps::TrappedEntities>()) {}

bool TrapWorld::holds(ecs::Entity entity) const {
  return trapped_ != nullptr && traps::is_held(*world_, *trapped_, entity);
}

std::optional<ecs::Entity> TrapWorld::lay(entities::EntityType kind, ecs::Entity victim) const {
  if (trapped_ == nullptr) return std::nullopt;
  return entities::lay_trap(*world_, kind, victim, entities::TrapPlacement::fresh);
}

std::optional<ecs::Entity> TrapWorld::trap_of(ecs::Entity victim) const {
  if (trapped_ == nullptr) return std::nullopt;
  const auto entry = trapped_->trap_of.find(victim);
  if (entry == trapped_->trap_of.end()) return std::nullopt;
  return entry->second;
}

void TrapWorld::release(ecs::Entity trap, ecs::Entity victim) const {
  if (trapped_ == nullptr) return;
  auto* events = world_->try_fetch_mut<ecs::EventChannel<traps::TrapEvent>>();
  traps::TrapComponent* component =
      world_->has_storage<traps::TrapComponent>() ? world_->write<traps::TrapComponent>().get_mut(trap) : nullptr;
  // A trap laid this tick has no record yet: it arrives holding the victim.
  if (component == nullptr || events == nullptr) return;
  if (traps::release(trap, *component, *trapped_, *events)) world_->delete_entity(trap);
  const auto entry = trapped_->trap_of.find(victim);
  if (entry != trapped_->trap_of.end() && entry->second == trap) trapped_->trap_of.erase(entry);
}

}  // namespace velmoran::modules::actions
