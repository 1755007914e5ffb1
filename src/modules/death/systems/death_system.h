#pragma once
// The last step of the death chain: every dead entity leaves the world,
// except a connected player (the death network system moves its client to a
// spectator first) and an entity that will be revived in place, which is
// only taken out of play: no collisions, seen by no client, off the minimap.
#include <optional>
#include <string_view>

#include "core/ecs/event_channel.h"
#include "core/ecs/system.h"
#include "core/gameworld/resources.h"
#include "modules/death/components.h"
#include "modules/minimap/components.h"
#include "modules/network/components.h"
#include "modules/physics/components.h"
#include "modules/replication/components.h"

namespace velmoran::modules::death {

class DeathSystem {
 public:
  static constexpr std::string_view name = "death_system";
  static constexpr std::string_view timer_name = "DeathSystem";
  using Reads = ecs::Types<ecs::EventChannel<DeathEvent>, network::NetworkComponent>;
  using Writes = ecs::Types<core::gameworld::PerfStatistics, physics::PhysicsComponent,
                            replication::ReplicationControllerComponent, minimap::StaticMinimapComponent>;
  using RunsIfAny = ecs::Types<ecs::EventChannel<DeathEvent>>;

  // Registers the reader of the deaths here, with the world to itself: the
  // other readers of the channel may run beside this system.
  void setup(ecs::World& world);
  void run(ecs::World& world);

 private:
  std::optional<ecs::ReaderId> deaths_;
};

}  // namespace velmoran::modules::death
