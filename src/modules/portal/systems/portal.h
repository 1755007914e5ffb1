#pragma once
// `portal`: every tick,
//   1. pairing: a portal inserted under a parent links to each sibling portal
//      that has no link yet (links are applied after the whole scan, so two
//      portals made in one tick link to each other, and a new portal among
//      two unlinked siblings ends up on the one found last); a removed portal
//      unlinks and disables the siblings linked to it;
//   2. arrival lists: a portal forgets arrivals that died, lost their
//      position or stand 2.0 units or more from it;
//   3. contacts of the last physics step: an entity that stopped overlapping
//      a portal leaves its arrivals; one that started overlapping a linked
//      portal, is not among its arrivals and does not carry "ignoreportal"
//      travels to the partner;
//   4. travel, in the order found: the traveller joins the partner's
//      arrivals (so it is not sent straight back), its body is carried onto
//      the partner's centre with rotation and velocity kept, its transform
//      follows, viewers get RPCEntityTeleported (when it has an id), and a
//      PortalEvent is written for it and for each occupant of a vehicle
//      (occupants ride along in their seats).
// Dead entities, lost colliders, missing components and gone partners make
// the step in question do nothing.
#include <cstdint>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "core/ecs/change_sets.h"
#include "core/ecs/event_channel.h"
#include "core/ecs/system.h"
#include "core/ecs/world.h"
#include "core/gameworld/resources.h"
#include "modules/hierarchy/components.h"
#include "modules/id/entity_table.h"
#include "modules/network/components.h"
#include "modules/physics/components.h"
#include "modules/physics/contacts.h"
#include "modules/physics/world.h"
#include "modules/portal/components.h"
#include "modules/tags/tags.h"
#include "modules/transform/components.h"
#include "modules/transport/components.h"

namespace velmoran::modules::portal {

// Arrivals at this distance or more from their portal may use it again.
inline constexpr float kArrivalRange = 2.0f;

class PortaSystem {
 public:
  static constexpr std::string_view name = "portal";
  static constexpr std::string_view timer_name = "PortaSystem";
  using Reads = ecs::Types<physics::PhysicsComponent, physics::BodyOwnerMap, hierarchy::ChildComponent,
                           hierarchy::ParentComponent, transport::TransportComponent,
                           transport::TransportSeatComponent, tags::Tags, id::EntityTable>;
  using Writes = ecs::Types<PortalComponent, TransformComponent, physics::PhysicsWorld, physics::ProximityPairs,
                            network::NetworkBroadcastQueue, ecs::EventChannel<PortalEvent>,
                            core::gameworld::PerfStatistics>;
  using RunsIfAny = ecs::Types<PortalComponent>;

  void setup(ecs::World& world);
  void dispose(ecs::World& world);
  void run(ecs::World& world);

 private:
  struct Travel {
    ecs::Entity traveller;
    ecs::Entity target;
    ecs::Entity source;
  };

  void pair_portals(ecs::World& world);
  void try_teleport(const ecs::World& world, ecs::Entity portal, ecs::Entity traveller);
  void travel(ecs::World& world, const Travel& request);

  ecs::ReaderId reader_;
  ecs::ChangeSets changes_;
  // Every portal that had a parent when it was inserted, by entity index, so
  // that its removal can still be recognised.
  std::unordered_map<std::uint32_t, ecs::Entity> portal_entities_;
  std::unordered_map<std::uint32_t, ecs::Entity> portal_parents_;
  std::vector<std::pair<ecs::Entity, ecs::Entity>> pending_links_;
  std::vector<Travel> travels_;
};

}  // namespace velmoran::modules::portal
