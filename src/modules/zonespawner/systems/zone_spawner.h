#pragma once
// `zone_spawner`: keeps a number of entities of given kinds in the map's
// typed zones. Only in the tick in which the whole game hour changes, for
// each record in order:
//   1. the hour rounded to the nearest whole number (halves away from zero)
//      must be divisible by `hour_mod`; a night record acts only at night;
//   2. with n entities of the kind in the world and `necessary_count` above
//      n, 2 x (necessary_count - n) spots are tried: a random point in a zone
//      of the record's type whose farthest player is at least
//      `player_distance` away (with no player online the distance is 0) and
//      whose square of half side `radius` no collider overlaps;
//   3. at most necessary_count - n of the spots found, in the order found,
//      each get one entity at the next maintenance (spawn_at.h).
// The zone spawner follows nothing it made; each hour is judged afresh.
#include <string_view>
#include <vector>

#include "core/argconfig/config.h"
#include "core/ecs/system.h"
#include "core/gameworld/resources.h"
#include "entities/components.h"
#include "modules/environment/components.h"
#include "modules/physics/world.h"
#include "modules/spawner/spawn_at.h"
#include "modules/tiled/zones.h"
#include "modules/transform/components.h"
#include "modules/zonespawner/settings.h"

namespace velmoran::modules::zonespawner {

class ZoneSpawnerSystem {
 public:
  static constexpr std::string_view name = "zone_spawner";
  static constexpr std::string_view timer_name = "zone_spawner";
  using Reads = ecs::Types<environment::DayTime, TransformComponent, entities::EntityTypeComponent,
                           tiled::ZoneManager, physics::PhysicsWorld>;
  using Writes = ecs::Types<core::gameworld::PerfStatistics>;

  // The records of "zonespawner.records"; none when the list cannot be read.
  explicit ZoneSpawnerSystem(const Config& config);
  ZoneSpawnerSystem(std::vector<ZoneSpawnerRecord> records, spawner::EntityMaker make)
      : records_(std::move(records)), make_(make) {}

  void run(ecs::World& world);

  const std::vector<ZoneSpawnerRecord>& records() const { return records_; }

 private:
  std::vector<ZoneSpawnerRecord> records_;
  spawner::EntityMaker make_ = spawner::factory_maker();
  std::vector<Vec2> players_;
  std::vector<std::uint64_t> counts_;
  std::vector<Vec2> found_;
};

}  // namespace velmoran::modules::zonespawner
