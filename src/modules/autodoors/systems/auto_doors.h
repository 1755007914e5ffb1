#pragma once
// `auto_doors`: automatic doors open for the characters (and the vehicles
// driven by someone) that belong to them, and close when nobody is left.
// Every tick,
//   1. sensor contacts of the last physics step: a character or vehicle that
//      started overlapping a door's own sensor is listed among its `visitors`
//      (once, however often it comes and goes); a character that stopped
//      overlapping it leaves the list. Vehicles stay until the pass drops them;
//   2. hold times of doors forced by hand count down;
//   3. every 0.7 s (the overshoot dropped) a pass runs over every door:
//      visitors that died, lost their position, stand 6.0 units or more from
//      the door, or are no vehicle and unrelated to the door are dropped.
//      Someone wants in while a related character is listed, or a vehicle
//      whose first seat holds someone related to the door. A closed door
//      that someone wants opens; an open door that nobody wants closes once
//      its hold time is used up. Doors switch as by hand (set_door_open).
#include <string_view>

#include "core/ecs/system.h"
#include "core/ecs/world.h"
#include "core/gameworld/resources.h"
#include "modules/autodoors/components.h"
#include "modules/hierarchy/components.h"
#include "modules/id/entity_table.h"
#include "modules/interaction/components.h"
#include "modules/physics/components.h"
#include "modules/physics/contacts.h"
#include "modules/physics/world.h"
#include "modules/tags/tags.h"
#include "modules/teams/components.h"
#include "modules/transform/components.h"
#include "modules/transport/components.h"

namespace velmoran::modules::autodoors {

// Seconds between two passes over the doors.
inline constexpr double kDoorPassPeriod = 0.7;
// Visitors at this distance or more from the door do not count.
inline constexpr float kVisitorRange = 6.0f;

class AutomaticDoorSystem {
 public:
  static constexpr std::string_view name = "auto_doors";
  static constexpr std::string_view timer_name = "AutomaticDoorSystem";
  using Reads = ecs::Types<core::gameworld::Time, tags::Tags, physics::SensorComponent, TransformComponent,
                           transport::TransportComponent, transport::TransportSeatComponent,
                           hierarchy::ChildComponent, id::EntityTable, teams::TeamManager, physics::PhysicsWorld,
                           physics::BodyOwnerMap>;
  using Writes = ecs::Types<interaction::DoorComponent, AutomaticDoorComponent, physics::PhysicsComponent,
                            physics::ProximityPairs, core::gameworld::PerfStatistics>;

  void run(ecs::World& world);

 private:
  void note_contacts(ecs::World& world);
  void pass(ecs::World& world);

  double time_left_ = kDoorPassPeriod;
  double period_ = kDoorPassPeriod;
};

}  // namespace velmoran::modules::autodoors
