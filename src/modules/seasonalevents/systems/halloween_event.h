#pragma once
// `halloween_event`: while the Halloween event runs, once a day, in the tick
// in which the hour turns to 8 (waves.h), zombies come for the heartstones.
// Not in the modes "pvp" and "battleroyale"; no wave while more than 500
// zombies exist.
//
// For every heartstone, in entity order, up to 5 spots are drawn within 30 of
// it on each axis; the first that lies strictly inside the world borders, has
// its farthest player at 30 or more (distances cut to whole numbers) and
// whose 4 by 4 square overlaps no collider is kept. Without any player no
// spot passes. The kept spots are shuffled and the first 15 get 5 zombies
// each, all made at the spot with the heartstone's position as their home.
#include <string_view>
#include <vector>

#include "core/ecs/system.h"
#include "core/gameworld/resources.h"
#include "entities/components.h"
#include "entities/kinds.h"
#include "modules/environment/components.h"
#include "modules/gameevents/components.h"
#include "modules/gamemode/components.h"
#include "modules/physics/world.h"
#include "modules/spawner/spawn_at.h"
#include "modules/tiled/world_borders.h"
#include "modules/transform/components.h"

namespace velmoran::modules::seasonalevents {

class HalloweenEventSystem {
 public:
  static constexpr std::string_view name = "halloween_event";
  static constexpr std::string_view timer_name = "HalloweenEventSystem";
  using Reads = ecs::Types<gamemode::GameModeResource, environment::DayTime, gameevents::EventManager,
                           tiled::WorldBorders, physics::PhysicsWorld, entities::EntityTypeComponent,
                           TransformComponent>;
  using Writes = ecs::Types<core::gameworld::PerfStatistics>;

  static constexpr std::size_t kMaxZombies = 500;  // a wave still comes at this many
  static constexpr int kAttempts = 5;
  static constexpr float kSpread = 60.0f;  // each axis: heartstone + 60 * (u - 0.5)
  static constexpr std::int32_t kMinPlayerDistance = 30;
  static constexpr float kFreeHalfSide = 2.0f;
  static constexpr std::size_t kMaxSpots = 15;
  static constexpr int kZombiesPerSpot = 5;

  HalloweenEventSystem() = default;
  explicit HalloweenEventSystem(spawner::EntityMaker make) : make_(make) {}

  void run(ecs::World& world);

 private:
  struct Spot {
    Vec2 at;
    Vec2 home;
  };

  spawner::EntityMaker make_ = spawner::factory_maker();
  std::vector<Vec2> players_;
  std::vector<Spot> spots_;
};

}  // namespace velmoran::modules::seasonalevents
