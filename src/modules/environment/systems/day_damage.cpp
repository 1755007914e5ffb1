#include "modules/environment/systems/day_damage.h"

#include "core/ecs/join.h"
#include "core/gameworld/system_registry.h"

namespace velmoran::modules::environment {

void DayDamageSystem::run(ecs::World& world) {
  core::gameworld::timed_run(world, timer_name, [&] {
    if (is_night(world.fetch<DayTime>())) return;
    if (gameevents::is_game_event_active(world.fetch<gameevents::EventManager>(), "DarkNight")) return;
    const double delta = world.fetch<core::gameworld::Time>().delta;
    ecs::join(world.write<DayDamageComponent>(), world.write<health::HealthComponent>())
        .each([&](DayDamageComponent& burn, health::HealthComponent& health) {
          burn.time_left -= delta;
          if (!(burn.time_left < 0.0)) return;
          burn.time_left = burn.timeout;
          // No lower bound: what reaches 0 dies through the death chain.
          health.health.set(health.health.value - burn.damage * health.max_health.value);
        });
  });
}

}  // namespace velmoran::modules::environment
