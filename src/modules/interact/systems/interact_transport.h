#pragma once
// `interact_transport`: each seat request (kind 4) seats the player in a free
// seat or lets it out of its own seat.
//
// Getting in: the seat records the player as its occupant and where it stood
// relative to the seat (`mount_offset`); the player's body leaves the physics
// world, the player gets the driver tag and the seated state on that seat,
// and replicates the seat's mode as its `transport` value. Getting out
// reverses each of these and places the player on free ground beside the
// seat (exit_point: where it got in from, or another side of the seat, or
// the seat itself). Both write a CharacterMountTransportEvent, and both end
// the action they cut off as it would have ended (a spray is stopped for the
// viewers, a use's progress bar cleared: character::announce_cut_off_action).
//
// A request is dropped when the seat is gone or taken by another, when the
// player is dead, has no character, sits in another seat, or is held by a
// trap (as a rider without a body it would leave the trap).
#include <string_view>

#include "core/ecs/event_channel.h"
#include "core/ecs/system.h"
#include "core/gameworld/resources.h"
#include "modules/character/components.h"
#include "modules/health/components.h"
#include "modules/hierarchy/components.h"
#include "modules/id/components.h"
#include "modules/interaction/components.h"
#include "modules/network/components.h"
#include "modules/physics/components.h"
#include "modules/physics/world.h"
#include "modules/tiled/world_borders.h"
#include "modules/transform/components.h"
#include "modules/transport/components.h"
#include "modules/traps/components.h"
#include "modules/interact/requests.h"

namespace velmoran::modules::interact {

// The unit vector from `from` towards `to`; (0, 0) when the two coincide or
// the way is not finite, so that no NaN reaches a push or a body.
Vec2 direction_between(Vec2 from, Vec2 to);

class InteractTransportSystem {
 public:
  static constexpr std::string_view name = "interact_transport";
  static constexpr std::string_view timer_name = "InteractTransportSystem";
  using Reads = ecs::Types<health::HealthComponent, hierarchy::ChildComponent, id::IdComponent,
                           traps::TrappedEntities, physics::PhysicsWorld, physics::BodyOwnerMap, tiled::WorldBorders>;
  using Writes = ecs::Types<ecs::EventChannel<interaction::InteractRequestEvent>,
                            ecs::EventChannel<interaction::CharacterMountTransportEvent>,
                            transport::TransportSeatComponent, transport::TransportDriverComponent,
                            character::CharacterComponent, physics::PhysicsComponent, TransformComponent,
                            network::NetworkComponent, network::NetworkBroadcastQueue,
                            core::gameworld::PerfStatistics>;
  using RunsIfAny = ecs::Types<ecs::EventChannel<interaction::InteractRequestEvent>>;

  void setup(ecs::World& world) { requests_.open(world); }
  void run(ecs::World& world);

 private:
  KindRequests<interaction::InteractKind::Transport> requests_;
};

}  // namespace velmoran::modules::interact
