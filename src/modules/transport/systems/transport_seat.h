#pragma once
// `transport_seat`: keeps seated characters on their seats, in three passes
// every tick.
//
// 1. A seat whose occupant died or lost its transform is free again.
// 2. A seated character whose seat died or lost its transform (its vehicle
//    was destroyed or removed) lands on foot: `transport` 0, standing, its
//    body back in the physics world, the driver tag gone at the next
//    maintenance, and half its maximum health lost without dying of it (see
//    health_after_losing_vehicle). A spray it was spraying from the seat is
//    stopped for its viewers (RPCPlayerStopSpraying).
// 3. Every occupant stands where its seat is; unless the seat is free it also
//    faces the seat's way (the seat's rotation + pi/2).
//
// A seat or vehicle that is deleted during a tick stays alive until the
// maintenance, so its rider lands on foot in the tick after.
#include <string_view>

#include "core/ecs/system.h"
#include "core/gameworld/resources.h"
#include "modules/character/components.h"
#include "modules/health/components.h"
#include "modules/id/components.h"
#include "modules/network/components.h"
#include "modules/physics/components.h"
#include "modules/transform/components.h"
#include "modules/transport/components.h"

namespace velmoran::modules::transport {

// An occupant of a seat that is not free turns to the seat's rotation plus this.
inline constexpr float kSeatFacing = 1.5707964f;

// The health a character keeps when its vehicle vanishes under it: half its
// maximum less, never above the maximum, and at least a tenth of it.
float health_after_losing_vehicle(float health, float max_health);

class TransportSeatSystem {
 public:
  static constexpr std::string_view name = "transport_seat";
  static constexpr std::string_view timer_name = "transport_seat_system";
  using Reads = ecs::Types<TransportDriverComponent, id::IdComponent>;
  using Writes = ecs::Types<TransportSeatComponent, character::CharacterComponent, physics::PhysicsComponent,
                            health::HealthComponent, TransformComponent, network::NetworkComponent,
                            network::NetworkBroadcastQueue, core::gameworld::PerfStatistics>;
  // Passes 1 and 3 walk the seats, pass 2 the riders carrying the driver tag.
  using RunsIfAny = ecs::Types<TransportSeatComponent, TransportDriverComponent>;

  void run(ecs::World& world);
};

}  // namespace velmoran::modules::transport
