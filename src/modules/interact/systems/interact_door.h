#pragma once
// `interact_door`: each door request (kind 2) whose target is alive and is a
// door with a body toggles the door, the same toggle the break action uses.
#include <string_view>

#include "core/ecs/event_channel.h"
#include "core/ecs/system.h"
#include "core/gameworld/resources.h"
#include "modules/interaction/components.h"
#include "modules/physics/components.h"
#include "modules/interact/requests.h"

namespace velmoran::modules::interact {

class InteractDoorSystem {
 public:
  static constexpr std::string_view name = "interact_door";
  static constexpr std::string_view timer_name = "InteractDoorSystem";
  using Reads = ecs::Types<>;
  using Writes = ecs::Types<ecs::EventChannel<interaction::InteractRequestEvent>, interaction::DoorComponent,
                            physics::PhysicsComponent, core::gameworld::PerfStatistics>;
  using RunsIfAny = ecs::Types<ecs::EventChannel<interaction::InteractRequestEvent>>;

  void setup(ecs::World& world) { requests_.open(world); }
  void run(ecs::World& world);

 private:
  KindRequests<interaction::InteractKind::Door> requests_;
};

}  // namespace velmoran::modules::interact
