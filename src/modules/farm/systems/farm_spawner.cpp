/*
 * Keeps each farm stocked by queueing spawns whose callback enters the finished animal in the
 * farm's `instances`. That list alone decides whether a farm is full, so a queued animal does not
 * count until its callback has run.
 */
#include "modules/farm/systems/farm_spawner.h"

#include <algorithm>

#include "core/ecs/join.h"
#include "core/ecs/try_read.h"
#include "core/gameworld/system_registry.h"
#include "utils/random.h"

namespace velmoran::modules::farm {
namespace {

// Step 1: the dead animals' count of ticks, and their places freed after 6.
void count_dead(const ecs::Entities& entities, FarmSpawnerComponent& farm) {
  // Counting comes before the newly dead are noted, so a new entry stays at 0 in its first run.
  // Noted in run 1, an animal reaches 5 in run 6, and run 7 frees its place. `try_emplace` leaves
  // a count already running alone.
  for (auto it = farm.dead_ticks.begin(); it != farm.dead_ticks.end();) {
    if (entities.is_alive(it->first) || ++it->second < FarmSpawnerSystem::kDeadTicks) {
      ++it;
      continue;
    }
    std::erase(farm.instances, it->first);
    it = farm.dead_ticks.erase(it);
  }
  for (const ecs::Entity animal : farm.instances) {
    if (!entities.is_alive(animal)) farm.dead_ticks.try_emplace(animal, 0);
  }
}

entities::EntityType draw_kind(const FarmSpawnerComponent& farm) {
  if (farm.entity_types.empty()) return entities::EntityType::Pig;
  return farm.entity_types[random::uniform_below(farm.entity_types.size())];
}

}  // namespace

void FarmSpawnerSystem::run(ecs::World& world) {
  core::gameworld::timed_run(world, timer_name, [&] {
    const double delta = world.fetch<core::gameworld::Time>().delta;
    const auto* children = ecs::try_read<hierarchy::ChildComponent>(world);
    const ecs::Entities& entities = world.entities();
    ecs::join(entities, world.read<TransformComponent>(), world.write<FarmSpawnerComponent>())
        .each([&](ecs::Entity self, const TransformComponent& transform, FarmSpawnerComponent& farm) {
          count_dead(entities, farm);
          // A full farm returns before either timer moves, so a freed place still waits out what
          // was left of the spawn timer. A `count` of 0 never spawns.
          if (farm.instances.size() >= farm.count) return;
          if (farm.capacity > 0 && farm.remaining == 0) {
            farm.cooldown_timer -= delta;
            if (farm.cooldown_timer <= 0.0) {
              farm.cooldown_timer = farm.cooldown;
              farm.remaining = farm.capacity;
            }
            // The run that refills the capacity does not spawn; the spawn timer moves again from
            // the next run.
            return;
          }
          farm.timer -= delta;
          if (farm.timer > 0.0) return;
          // Overshoot is dropped: a timer of 0.1 less a delta of 0.25 restarts at the full
          // `timeout`, and one run makes at most one animal per farm.
          farm.timer = farm.timeout;
          if (farm.remaining > 0) --farm.remaining;

          const entities::EntityType kind = draw_kind(farm);
          const Vec2 at{transform.position.value.x, transform.position.value.y - kBelow};
          // The parent link is copied now, so the animal gets it even if the farm is gone when the
          // callback runs.
          std::optional<hierarchy::ChildComponent> link;
          if (const auto* child = ecs::try_get(children, self)) link = *child;
          spawner::queue_spawn_at(world, kind, {at, std::nullopt}, make_,
                                  [self, link = std::move(link)](ecs::World& w, ecs::Entity animal) {
                                    if (w.is_alive(self)) {
                                      if (auto* owner = ecs::try_get_mut<FarmSpawnerComponent>(w, self)) {
                                        owner->instances.push_back(animal);
                                      }
                                    }
                                    if (link) w.write<hierarchy::ChildComponent>().insert(animal, *link);
                                  });
        });
  });
}

}  // namespace velmoran::modules::farm
