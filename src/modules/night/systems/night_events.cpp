#include "modules/night/systems/night_events.h"

#include <algorithm>
#include <cmath>

#include "core/ecs/join.h"
#include "core/ecs/try_read.h"
#include "core/gameworld/system_registry.h"
#include "entities/factory.h"
#include "utils/random.h"

namespace velmoran::modules::night {
namespace {

bool raids_in(gamemode::GameMode mode) {
  return mode != gamemode::GameMode::Pvp && mode != gamemode::GameMode::BattleRoyale &&
         mode != gamemode::GameMode::Vizedivizi;
}

bool strictly_inside(const tiled::WorldBorders& borders, Vec2 at) {
  return borders.min_x < at.x && at.x < borders.max_x && borders.min_y < at.y && at.y < borders.max_y;
}

}  // namespace

void queue_raider(ecs::World& world, const Raider& raider) {
  world.lazy().exec([raider](ecs::World& w) {
    const ecs::Entity made =
        entities::create_entity_of_type(raider.kind, w, entities::entity_config_prefix(raider.kind));
    if (auto* transform = w.get_mut<TransformComponent>(made)) {
      transform->position.set(raider.at);
      transform->position_changed = true;
    }
    if (auto* home = w.get_mut<InitialPositionComponent>(made)) home->position = raider.home;
  });
}

int nightmares_for_level(std::int32_t level) {
  if (level >= 25 && level <= 29) return 2;
  if (level >= 30 && level <= 39) return 3;
  return 1;
}

void NightEventSystem::run(ecs::World& world) {
  // Off in its modes: returns before its timer, so it records no run time.
  if (const auto* mode = world.try_fetch<gamemode::GameModeResource>(); mode != nullptr && !raids_in(mode->mode)) {
    return;
  }
  core::gameworld::timed_run(world, timer_name, [&] {
    const auto* day = world.try_fetch<environment::DayTime>();
    if (day == nullptr || !day->day_changed) return;
    const auto* events = world.try_fetch<gameevents::EventManager>();
    const bool dark_night = events != nullptr && gameevents::is_game_event_active(*events, "DarkNight");
    const auto* kinds = ecs::try_read<entities::EntityTypeComponent>(world);
    const auto* transforms = ecs::try_read<TransformComponent>(world);
    if (kinds == nullptr || transforms == nullptr) return;
    const ecs::Entities& entities = world.entities();

    players_.clear();
    ecs::join(entities, *kinds, *transforms)
        .each([&](ecs::Entity, const entities::EntityTypeComponent& kind, const TransformComponent& transform) {
          if (kind.kind == entities::EntityType::Player) players_.push_back(transform.position.value);
        });

    const auto* borders = world.try_fetch<tiled::WorldBorders>();
    const auto* physics_world = world.try_fetch<physics::PhysicsWorld>();
    const auto* children = ecs::try_read<hierarchy::ChildComponent>(world);
    const auto* experiences = ecs::try_read<experience::ExperienceComponent>(world);
    points_.clear();
    ecs::join(entities, *kinds, *transforms)
        .each([&](ecs::Entity e, const entities::EntityTypeComponent& kind, const TransformComponent& transform) {
          if (kind.kind != entities::EntityType::Heartstone) return;
          std::int32_t level = 0;
          if (const auto* child = ecs::try_get(children, e); child != nullptr && entities.is_alive(child->parent)) {
            if (const auto* experience = ecs::try_get(experiences, child->parent)) level = experience->level.value;
          }
          const Vec2 home = transform.position.value;
          for (int attempt = 0; attempt < kCandidates; ++attempt) {
            const float u1 = static_cast<float>(random::uniform_draw());
            const float u2 = static_cast<float>(random::uniform_draw());
            const Vec2 at{home.x + (u1 - 0.5f) * kCandidateSpread, home.y + (u2 - 0.5f) * kCandidateSpread};
            if (borders == nullptr || !strictly_inside(*borders, at) || players_.empty()) continue;
            float farthest = 0.0f;
            for (const Vec2 player : players_) {
              farthest = std::max(farthest, std::hypot(player.x - at.x, player.y - at.y));
            }
            if (!(std::trunc(farthest) >= static_cast<float>(kMinPlayerDistance))) continue;
            if (physics_world != nullptr) {
              overlapping_.clear();
              physics_world->query_aabb({{at.x - kFreeHalfSide, at.y - kFreeHalfSide},
                                         {at.x + kFreeHalfSide, at.y + kFreeHalfSide}},
                                        physics::QueryFilter{}, overlapping_);
              if (!overlapping_.empty()) continue;
            }
            points_.push_back({at, home, level});
            break;
          }
        });

    std::shuffle(points_.begin(), points_.end(), random::thread_generator());
    const int doubling = dark_night ? 2 : 1;
    const std::size_t walked = std::min(points_.size(), kMaxRaids);
    for (std::size_t i = 0; i < walked; ++i) {
      const SpawnPoint& point = points_[i];
      if (point.level < kMinOwnerLevel) continue;
      for (int n = nightmares_for_level(point.level) * doubling; n > 0; --n) {
        spawn_(world, {entities::EntityType::Nightmare, point.at, point.home});
      }
      for (int n = kShadows * doubling; n > 0; --n) {
        const bool second = (random::thread_generator()() >> 31) != 0;
        spawn_(world, {second ? entities::EntityType::Shadow2 : entities::EntityType::Shadow1, point.at, point.home});
      }
    }
  });
}

}  // namespace velmoran::modules::night
