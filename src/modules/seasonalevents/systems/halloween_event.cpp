/*
 * Decides on each run whether a zombie wave is due and, if so, queues it in three passes: collect
 * the player positions, pick at most one spot per heartstone, then spawn at a random selection of
 * those spots. The tests on mode, hour, event and zombie count come first, so that ordinary ticks
 * end before the timed part. The two member vectors are cleared before use and carry nothing from
 * one wave to the next.
 */
#include "modules/seasonalevents/systems/halloween_event.h"

#include <algorithm>

#include "core/ecs/join.h"
#include "core/ecs/try_read.h"
#include "core/gameworld/system_registry.h"
#include "modules/seasonalevents/waves.h"
#include "modules/spawner/placement.h"
#include "utils/random.h"

namespace velmoran::modules::seasonalevents {
namespace {

bool raids_in(gamemode::GameMode mode) {
  return mode != gamemode::GameMode::Pvp && mode != gamemode::GameMode::BattleRoyale;
}

bool strictly_inside(const tiled::WorldBorders& borders, Vec2 at) {
  return borders.min_x < at.x && at.x < borders.max_x && borders.min_y < at.y && at.y < borders.max_y;
}

}  // namespace

void HalloweenEventSystem::run(ecs::World& world) {
  // A world without a mode resource is treated as one that allows raids.
  if (const auto* mode = world.try_fetch<gamemode::GameModeResource>(); mode != nullptr && !raids_in(mode->mode)) {
    return;
  }
  const auto* events = world.try_fetch<gameevents::EventManager>();
  const auto* day = world.try_fetch<environment::DayTime>();
  if (events == nullptr || day == nullptr || !is_wave_moment(*day) ||
      !gameevents::is_game_event_active(*events, "Halloween")) {
    return;
  }
  const auto* kinds = ecs::try_read<entities::EntityTypeComponent>(world);
  if (kinds == nullptr) return;
  const ecs::Entities& entities = world.entities();
  std::size_t zombies = 0;
  ecs::join(entities, *kinds).each([&](ecs::Entity, const entities::EntityTypeComponent& kind) {
    if (kind.kind == entities::EntityType::Zombie) ++zombies;
  });
  // Only the count before the wave matters: 500 zombies still let up to 15 * 5 = 75 more come,
  // which makes 575, while 501 stop it.
  if (zombies > kMaxZombies) return;

  core::gameworld::timed_run(world, timer_name, [&] {
    const auto* transforms = ecs::try_read<TransformComponent>(world);
    const auto* borders = world.try_fetch<tiled::WorldBorders>();
    if (transforms == nullptr || borders == nullptr) return;
    const auto* physics_world = world.try_fetch<physics::PhysicsWorld>();

    players_.clear();
    ecs::join(entities, *kinds, *transforms)
        .each([&](ecs::Entity, const entities::EntityTypeComponent& kind, const TransformComponent& transform) {
          if (kind.kind == entities::EntityType::Player) players_.push_back(transform.position.value);
        });

    spots_.clear();
    ecs::join(entities, *kinds, *transforms)
        .each([&](ecs::Entity, const entities::EntityTypeComponent& kind, const TransformComponent& transform) {
          if (kind.kind != entities::EntityType::Heartstone) return;
          const Vec2 home = transform.position.value;
          for (int attempt = 0; attempt < kAttempts; ++attempt) {
            const float u1 = static_cast<float>(random::uniform_draw());
            const float u2 = static_cast<float>(random::uniform_draw());
            // A draw of 0.75 moves the spot by 60 * 0.25 = 15 on that axis, one of 0.25 by -15.
            const Vec2 at{home.x + kSpread * (u1 - 0.5f), home.y + kSpread * (u2 - 0.5f)};
            if (!strictly_inside(*borders, at) || players_.empty()) continue;
            if (spawner::farthest_player_distance(at, players_) < kMinPlayerDistance) continue;
            // Without a physics world there are no colliders to test and the spot passes.
            if (physics_world != nullptr && !spawner::square_is_free(*physics_world, at, kFreeHalfSide)) continue;
            spots_.push_back({at, home});
            break;
          }
        });

    // Shuffling before the cut gives the heartstones that found a spot an equal chance: with 20
    // spots, a random 5 go without, not the last 5 in entity order.
    std::shuffle(spots_.begin(), spots_.end(), random::thread_generator());
    const std::size_t taken = std::min(spots_.size(), kMaxSpots);
    for (std::size_t i = 0; i < taken; ++i) {
      for (int n = 0; n < kZombiesPerSpot; ++n) {
        queue_creature(world, entities::EntityType::Zombie, spots_[i].at, spots_[i].home, make_);
      }
    }
  });
}

}  // namespace velmoran::modules::seasonalevents
