#pragma once
// `firetowers`: fire-watcher towers put out the fires around them.
//
// While the last search found fires, a tower sprays: every tick it tells the
// clients that it sprays (RPCPlayerStartSpraying), searches again, and, when
// fires are still in range, turns its nozzle by rotation_speed x the tick's
// seconds and puts out every fire within about 11.5 degrees of the nozzle
// (the dot product of the nozzle direction and the unit vector to the fire is
// above 0.98): the clients that see the fire are told (RPCObjectDeath) and the
// fire is deleted. A fire within 0.01 of the tower is never in the beam.
// While no fires are known the tower is idle: once it has sprayed it says so
// every tick (RPCPlayerStopSpraying), and every `timeout` seconds it searches;
// what that search finds is acted on in the next tick. A search keeps the
// alive entities with a FireComponent whose position is strictly closer than
// `distance`, in the spatial hash's order.
#include <string_view>

#include "core/ecs/system.h"
#include "core/ecs/world.h"
#include "core/gameworld/resources.h"
#include "modules/environment/components.h"
#include "modules/fire/components.h"
#include "modules/id/components.h"
#include "modules/id/entity_table.h"
#include "modules/network/components.h"
#include "modules/spatial/resources.h"
#include "modules/transform/components.h"

namespace velmoran::modules::firetower {

class FireTowerSystem {
 public:
  static constexpr std::string_view name = "firetowers";
  static constexpr std::string_view timer_name = "FireTowerSystem";
  using Reads = ecs::Types<core::gameworld::Time, id::EntityTable, id::IdComponent, TransformComponent,
                           fire::FireComponent, spatial::SpatialHash>;
  using Writes = ecs::Types<environment::FireTowerComponent, network::NetworkBroadcastQueue,
                            core::gameworld::PerfStatistics>;
  using RunsIfAny = ecs::Types<environment::FireTowerComponent>;

  FireTowerSystem() = default;
  explicit FireTowerSystem(const Config&) {}

  void run(ecs::World& world);
};

}  // namespace velmoran::modules::firetower
