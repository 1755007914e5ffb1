#include "modules/damage/systems/damage_clear_events.h"

#include "core/gameworld/system_registry.h"

namespace velmoran::modules::damage {

void DamageClearEventsSystem::run(ecs::World& world) {
  core::gameworld::timed_run(world, timer_name, [&] {
    world.fetch_mut<DamageEvents>().events.clear();
    world.fetch_mut<HealthLossEvents>().events.clear();
  });
}

}  // namespace velmoran::modules::damage
