#include "modules/damage/systems/gamemode_damage_filter.h"

#include <vector>

#include "core/gameworld/system_registry.h"
#include "modules/damage/relation.h"

namespace velmoran::modules::damage {

void GameModeDamageFilterSystem::run(ecs::World& world) {
  core::gameworld::timed_run(world, timer_name, [&] {
    const auto* mode = world.try_fetch<gamemode::GameModeResource>();
    if (mode == nullptr || mode->mode != gamemode::GameMode::Trade) return;
    std::vector<DamageEvent>& events = world.fetch_mut<DamageEvents>().events;
    if (events.empty()) return;

    const auto& traps = world.read<traps::TrapComponent>();
    const EntityRelations relations(world);
    std::erase_if(events, [&](const DamageEvent& event) {
      // Own child alone: the same team or any other link besides makes it a
      // hit on somebody else's thing too.
      if (relations.relation(event.from, event.to) == relation::first_is_parent) return false;
      return !traps.contains(event.to);  // a dead trap is no trap
    });
  });
}

}  // namespace velmoran::modules::damage
