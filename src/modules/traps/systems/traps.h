#pragma once
// `traps`: once a tick, in this order, every trap
//   1. lets go of an entity that died, lost its transform, or came back from
//      death since the catch (its resurrection counter moved on), and is
//      deleted then when it destroys itself;
//   2. catches the first suitable entity that started to overlap it in the
//      last physics step: one the trap's tags name, unrelated to the trap, not
//      already held, not wearing the magic hat and not hidden by the illusion
//      hat; the catch hides the trap, tells the clients whom it holds and
//      hurts the entity once with the trap's damage (kind "trap");
//   3. holds its entity in place: the held body is moved to the trap's
//      position, its rotation and velocities kept.
#include <string_view>
#include <vector>

#include "core/argconfig/config.h"
#include "core/ecs/event_channel.h"
#include "core/ecs/system.h"
#include "core/gameworld/resources.h"
#include "modules/collisiondamage/contacts.h"
#include "modules/damage/damage_event.h"
#include "modules/damage/relation.h"
#include "modules/hierarchy/components.h"
#include "modules/id/components.h"
#include "modules/id/entity_table.h"
#include "modules/illusionhat/components.h"
#include "modules/inventory/components.h"
#include "modules/physics/components.h"
#include "modules/physics/world.h"
#include "modules/replication/components.h"
#include "modules/resurrection/components.h"
#include "modules/tags/tags.h"
#include "modules/teams/components.h"
#include "modules/transform/components.h"
#include "modules/transport/components.h"
#include "modules/traps/components.h"
#include "modules/visibility/components.h"

namespace velmoran::modules::traps {

class TrapSystem {
 public:
  static constexpr std::string_view name = "traps";
  static constexpr std::string_view timer_name = "TrapSystem";
  using Reads = ecs::Types<tags::Tags, hierarchy::ChildComponent, id::EntityTable, teams::TeamManager,
                           transport::TransportComponent, transport::TransportSeatComponent, TransformComponent,
                           inventory::InventoryComponent, illusionhat::IllusionHatComponent,
                           resurrection::ResurrectionComponent, id::IdComponent, physics::PhysicsComponent,
                           physics::BodyOwnerMap>;
  using Writes = ecs::Types<TrapComponent, TrappedEntities, visibility::VisibilityComponent,
                            replication::ReplicationControllerComponent, damage::DamageEvents,
                            ecs::EventChannel<TrapEvent>, physics::PhysicsWorld, core::gameworld::PerfStatistics>;
  using RunsIfAny = ecs::Types<TrapComponent>;

  TrapSystem() = default;
  explicit TrapSystem(const Config&) {}

  void run(ecs::World& world);

 private:
  std::vector<collisiondamage::EntityContact> contacts_;
};

}  // namespace velmoran::modules::traps
