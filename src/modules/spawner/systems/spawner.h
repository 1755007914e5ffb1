#pragma once
// `spawner`: every map spawner keeps one entity of its kind alive near
// itself. Each run, for every spawner with a position (in entity order):
//   1. while its instance is alive and has a position, nothing happens; once
//      the instance is gone (dead, deleted or without a position) it is
//      forgotten and the timer starts again from `timeout` (counting from the
//      next run);
//   2. without an instance the timer falls by the tick's seconds; at 0 or
//      below it is set to the 5 s retry delay and a spawn is tried:
//      - the spot by position mode: "free" a free spot within 15 of the
//        spawner (10 tries, square of half side `radius`), else the
//        spawner's own spot; "freenotimportant" such a free spot or no spawn;
//        "locked" the spawner's spot as it is; "lockednotimportant" the
//        spawner's spot when it is free, else no spawn;
//      - an "invisible" spawner makes nothing while a player stands closer
//        than 40 to the spot;
//      - the entity is made at the next maintenance (spawn_at.h), becomes the
//        spawner's instance, and, when it has experience, gets a level drawn
//        from the spawner's level lists.
// Any refusal waits for the next attempt, 5 s later; so does a kind whose
// entity has no place in the world (no transform).
#include <string_view>
#include <vector>

#include "core/ecs/system.h"
#include "core/gameworld/resources.h"
#include "entities/components.h"
#include "modules/physics/world.h"
#include "modules/spawner/components.h"
#include "modules/spawner/spawn_at.h"
#include "modules/tiled/world_borders.h"
#include "modules/transform/components.h"

namespace velmoran::modules::spawner {

class SpawnerSystem {
 public:
  static constexpr std::string_view name = "spawner";
  static constexpr std::string_view timer_name = "SpawnerSystem";
  using Reads = ecs::Types<core::gameworld::Time, TransformComponent, entities::EntityTypeComponent,
                           tiled::WorldBorders, physics::PhysicsWorld>;
  using Writes = ecs::Types<SpawnerComponent, core::gameworld::PerfStatistics>;
  // Each spawner keeps its own countdown, so the system has no clock of its own.
  using RunsIfAny = ecs::Types<SpawnerComponent>;

  static constexpr double kRetryDelay = 5.0;
  static constexpr float kSpread = 15.0f;
  static constexpr std::size_t kTries = 10;
  static constexpr float kInvisibleDistance = 40.0f;

  SpawnerSystem() = default;
  explicit SpawnerSystem(EntityMaker make) : make_(make) {}

  void run(ecs::World& world);

 private:
  EntityMaker make_ = factory_maker();
  std::vector<Vec2> players_;
};

}  // namespace velmoran::modules::spawner
