#include "modules/damage/systems/damage_clear_events.h"

#include "core/gameworld/system_registry.h"

namespace velmoran::modules::damage {

void DamageClearEventsSystem::run(ecs::World& world) {
  core::gameworld::timed_run(world, timer_name, [&] {
    world.fetch_mut<DamageEvents>().events.clear();
    world.fetch_mut<HealthLossEvents>().events.clear();
    // Pending chance actions of entities that are gone can never be performed:
    // drop them, so the table holds at most the living entities' invocations.
    std::erase_if(world.fetch_mut<actions::ActionInvocations>().entities,
                  [&](const auto& entry) { return !world.is_alive(entry.first); });
  });
}

}  // namespace velmoran::modules::damage
