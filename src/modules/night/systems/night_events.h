#pragma once
// `night_events`: the night raid. Once a day, in the tick in which the day
// changes (not in the modes "pvp", "battleroyale" and "vizedivizi"),
// nightmares and shadows come for the heartstones of players of level 5 and
// above.
//
// For every live heartstone, up to 5 random points within 40 of it on each
// axis are tried; the first that lies strictly inside the world borders, has
// its farthest player at 30 or more (the distance cut to a whole number) and
// whose square of half side 2 overlaps no collider becomes the heartstone's
// spawn point. The spawn points are shuffled and the first 15 walked; a
// point whose heartstone's owner (its parent, alive with experience; level
// 0 without one) is below level 5 is skipped. Each other point gets
//   - nightmares: 1 for levels 5-24, 2 for 25-29, 3 for 30-39, 1 from 40 on;
//   - 5 shadows, each Shadow1 or Shadow2 by one random bit;
// both doubled while the DarkNight event runs. Each raider is made at the
// next world maintenance from "entities.<kind>", placed at the spawn point,
// with the heartstone's position as its home (InitialPositionComponent).
#include <functional>
#include <string_view>
#include <vector>

#include "core/ecs/system.h"
#include "core/gameworld/resources.h"
#include "entities/components.h"
#include "entities/kinds.h"
#include "modules/environment/components.h"
#include "modules/experience/components.h"
#include "modules/gameevents/components.h"
#include "modules/gamemode/components.h"
#include "modules/hierarchy/components.h"
#include "modules/physics/world.h"
#include "modules/tiled/world_borders.h"
#include "modules/transform/components.h"

namespace velmoran::modules::night {

// One raider to make: its kind, where it appears and the home it guards.
struct Raider {
  entities::EntityType kind = entities::EntityType::Nightmare;
  Vec2 at;
  Vec2 home;
};

// How raiders are made; the system's own queues a deferred creation.
using RaiderSpawner = std::function<void(ecs::World& world, const Raider& raider)>;
void queue_raider(ecs::World& world, const Raider& raider);

// The nightmares of one raid on the heartstone of an owner of `level` (5 or
// more), before the dark night's doubling.
int nightmares_for_level(std::int32_t level);

class NightEventSystem {
 public:
  static constexpr std::string_view name = "night_events";
  static constexpr std::string_view timer_name = "NightEventSystem";
  using Reads = ecs::Types<gamemode::GameModeResource, environment::DayTime, gameevents::EventManager,
                           tiled::WorldBorders, physics::PhysicsWorld, entities::EntityTypeComponent,
                           TransformComponent, hierarchy::ChildComponent, experience::ExperienceComponent>;
  using Writes = ecs::Types<core::gameworld::PerfStatistics>;

  static constexpr int kCandidates = 5;
  static constexpr float kCandidateSpread = 80.0f;
  static constexpr std::int32_t kMinPlayerDistance = 30;
  static constexpr float kFreeHalfSide = 2.0f;
  static constexpr std::size_t kMaxRaids = 15;
  static constexpr std::int32_t kMinOwnerLevel = 5;
  static constexpr int kShadows = 5;

  NightEventSystem() = default;
  explicit NightEventSystem(RaiderSpawner spawner) : spawn_(std::move(spawner)) {}

  void run(ecs::World& world);

 private:
  struct SpawnPoint {
    Vec2 at;
    Vec2 home;
    std::int32_t level = 0;
  };

  RaiderSpawner spawn_ = &queue_raider;
  std::vector<Vec2> players_;
  std::vector<SpawnPoint> points_;
  std::vector<physics::ColliderHandle> overlapping_;
};

}  // namespace velmoran::modules::night
