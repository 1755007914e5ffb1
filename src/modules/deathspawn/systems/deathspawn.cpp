/*
 * Turns each death read from the channel into at most one drawn entry and queues one spawn per
 * entity in it. Nothing is created while the loop runs, so the component pointers and the events
 * stay valid.
 */
#include "modules/deathspawn/systems/deathspawn.h"

#include "core/gameworld/system_registry.h"
#include "modules/deathspawn/spawn.h"

namespace velmoran::modules::deathspawn {

void DeathSpawnSystem::setup(ecs::World& world) {
  // The guard keeps a repeated call from registering a second reader.
  if (!deaths_) deaths_ = world.fetch_mut<ecs::EventChannel<death::DeathEvent>>().register_reader();
}

void DeathSpawnSystem::run(ecs::World& world) {
  core::gameworld::timed_run(world, timer_name, [&] {
    if (!deaths_) setup(world);
    const auto& events = world.fetch<gameevents::EventManager>();
    for (const death::DeathEvent& death : world.fetch<ecs::EventChannel<death::DeathEvent>>().read(*deaths_)) {
      // The component is read from the dead entity itself, so it must still be in the world when
      // this runs.
      const auto* spawns = world.get<DeathSpawnComponent>(death.entity);
      if (spawns == nullptr) continue;
      // The draw comes first, whether or not the entry's event runs.
      const auto entry = pick_entity_set_entry(*spawns);
      if (!entry) continue;
      if (spawns->death_entity_set_event &&
          !gameevents::is_game_event_active(events, *spawns->death_entity_set_event)) {
        continue;
      }
      // A death without a position spawns at a default Vec2.
      const Vec2 at = death.position.value_or(Vec2{});
      for (const EntityCount& count : *entry) {
        for (std::uint64_t i = 0; i < count.count; ++i) spawn_entity_at(world, count.entity, at);
      }
    }
  });
}

}  // namespace velmoran::modules::deathspawn
