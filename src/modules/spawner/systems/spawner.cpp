/*
 * Walks the spawners once per run, settles for each whether a spawn is due and where, and queues
 * the making of the entity for maintenance. The queued step closes the loop: it writes the new
 * entity into the spawner's `instance`, which the next runs test before they touch the timer.
 * Player positions are gathered on demand into a buffer that the object keeps between runs.
 */
#include "modules/spawner/systems/spawner.h"

#include <cmath>
#include <limits>
#include <optional>

#include "core/ecs/join.h"
#include "core/ecs/try_read.h"
#include "core/gameworld/system_registry.h"
#include "modules/experience/components.h"
#include "modules/spawner/levels.h"
#include "modules/spawner/placement.h"

namespace velmoran::modules::spawner {
namespace {

std::int32_t level_value(std::uint32_t level) {
  // The level goes into a signed number, so larger values are capped: 3000000000 becomes
  // 2147483647.
  return static_cast<std::int32_t>(std::min<std::uint32_t>(level, std::numeric_limits<std::int32_t>::max()));
}

bool player_within(const std::vector<Vec2>& players, Vec2 spot, float distance) {
  for (const Vec2 player : players) {
    const float dx = player.x - spot.x;
    const float dy = player.y - spot.y;
    if (std::sqrt(dx * dx + dy * dy) < distance) return true;
  }
  return false;
}

}  // namespace

void SpawnerSystem::run(ecs::World& world) {
  core::gameworld::timed_run(world, timer_name, [&] {
    // Every step is per spawner: without one there is nothing to do.
    if (world.read<SpawnerComponent>().size() == 0) return;
    const double delta = world.fetch<core::gameworld::Time>().delta;
    const auto& transforms = world.read<TransformComponent>();
    const auto* kinds = ecs::try_read<entities::EntityTypeComponent>(world);
    const spatial::Area area = borders_area(world.fetch<tiled::WorldBorders>());
    const auto& physics = world.fetch<physics::PhysicsWorld>();
    const ecs::Entities& entities = world.entities();

    // Gathered at most once per run, at the first invisible spawner that has a spot. Until then
    // players_ still holds an earlier run's positions, so read it through this lambda.
    bool players_known = false;
    auto players = [&]() -> const std::vector<Vec2>& {
      if (!players_known) {
        players_known = true;
        players_.clear();
        if (kinds != nullptr) {
          ecs::join(entities, *kinds, transforms)
              .each([&](ecs::Entity, const entities::EntityTypeComponent& kind, const TransformComponent& t) {
                if (kind.kind == entities::EntityType::Player) players_.push_back(t.position.value);
              });
        }
      }
      return players_;
    };

    // A spawner without a transform is not in the join, so its timer stands still.
    ecs::join(entities, transforms, world.write<SpawnerComponent>())
        .each([&](ecs::Entity self, const TransformComponent& transform, SpawnerComponent& spawner) {
          if (spawner.instance) {
            if (entities.is_alive(*spawner.instance) && transforms.contains(*spawner.instance)) return;
            spawner.instance.reset();
            spawner.timer = spawner.timeout;
            return;
          }
          spawner.timer -= delta;
          if (spawner.timer > 0.0) return;
          // Set before the attempt, so each refusal below waits the full delay. It also covers a
          // queued spawn: until maintenance records the instance, the timer keeps a further run
          // from queueing a second one. The overshoot is dropped: 0.1 s left and a tick of 0.5 s
          // give 5, not 4.6.
          spawner.timer = kRetryDelay;

          const Vec2 home = transform.position.value;
          std::optional<Vec2> spot;
          switch (spawner.position_mode) {
            case SpawnPositionMode::Free:
              // The fallback to home is not tested for space, so this mode reaches the player test
              // with a spot in hand.
              spot = find_free_spot_near(home, kSpread, spawner.radius, kTries, area, physics).value_or(home);
              break;
            case SpawnPositionMode::FreeNotImportant:
              spot = find_free_spot_near(home, kSpread, spawner.radius, kTries, area, physics);
              break;
            case SpawnPositionMode::Locked: spot = home; break;
            case SpawnPositionMode::LockedNotImportant:
              if (spatial::is_area_free(home, spawner.radius, area, physics)) spot = home;
              break;
          }
          if (!spot) return;
          if (spawner.mode == SpawnMode::Invisible && player_within(players(), *spot, kInvisibleDistance)) return;

          // The closure owns copies of the lists, since the spawner may have changed or gone when
          // maintenance runs it.
          queue_spawn_at(world, spawner.ty, {*spot, std::nullopt}, make_,
                         [self, level = spawner.level, chances = spawner.level_chances](ecs::World& w, ecs::Entity e) {
                           if (w.is_alive(self)) {
                             if (auto* owner = ecs::try_get_mut<SpawnerComponent>(w, self)) owner->instance = e;
                           }
                           if (auto* experience = ecs::try_get_mut<experience::ExperienceComponent>(w, e)) {
                             if (const auto drawn = draw_level(level, chances)) {
                               experience->level.set(level_value(*drawn));
                             }
                           }
                         });
        });
  });
}

}  // namespace velmoran::modules::spawner
