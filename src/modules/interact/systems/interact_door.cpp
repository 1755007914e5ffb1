/*
 * Steps through the door requests inside a timed block and hands the target's door and body to
 * toggle_door together, so a target that lacks either one is passed over with no toggle.
 */
#include "modules/interact/systems/interact_door.h"

#include "core/gameworld/system_registry.h"
#include "modules/interaction/door.h"

namespace velmoran::modules::interact {

void InteractDoorSystem::run(ecs::World& world) {
  core::gameworld::timed_run(world, timer_name, [&] {
    requests_.each(world, [&](const interaction::InteractRequestEvent& request) {
      auto* door = world.get_mut<interaction::DoorComponent>(request.target);
      auto* body = world.get_mut<physics::PhysicsComponent>(request.target);
      if (door == nullptr || body == nullptr) return;
      interaction::toggle_door(*door, *body);
    });
  });
}

}  // namespace velmoran::modules::interact
