#pragma once
// Electric doors (`electric_doors`): for each power change of a part that is
// a door, the door opens while the part is not powered and closes while it
// is, as a door opened by hand does (its body a sensor while open). A door
// already in that state is left alone; a gone entity is skipped. Runs before
// `electricity`, so it answers the changes of the previous tick.
#include <string_view>

#include "core/ecs/event_channel.h"
#include "core/ecs/system.h"
#include "core/gameworld/resources.h"
#include "modules/electricity/components.h"
#include "modules/interaction/components.h"
#include "modules/physics/components.h"

namespace velmoran::modules::electricity {

class ElectricDoorSystem {
 public:
  static constexpr std::string_view name = "electric_doors";
  static constexpr std::string_view timer_name = "ElectricDoorSystem";
  using Reads = ecs::Types<ElectricalComponent, ecs::EventChannel<ElectricalPowerChangedEvent>>;
  using Writes = ecs::Types<interaction::DoorComponent, physics::PhysicsComponent, core::gameworld::PerfStatistics>;
  using RunsIfAny = ecs::Types<ecs::EventChannel<ElectricalPowerChangedEvent>>;

  void setup(ecs::World& world);
  void run(ecs::World& world);

 private:
  ecs::ReaderId reader_;
};

}  // namespace velmoran::modules::electricity
