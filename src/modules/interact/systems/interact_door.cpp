#include "modules/interact/systems/interact_door.h"

#include "core/gameworld/system_registry.h"
#include "modules/interaction/door.h"

namespace velmoran::modules::interact {

void InteractDoorSystem::run(ecs::World& world) {
  core::gameworld::timed_run(world, timer_name, [&] {
    auto& channel = world.fetch_mut<ecs::EventChannel<interaction::InteractRequestEvent>>();
    if (!requests_.valid()) requests_ = channel.register_reader();
    for (const interaction::InteractRequestEvent& request : channel.read(requests_)) {
      if (request.kind != interaction::InteractKind::Door || !world.is_alive(request.target)) continue;
      auto* door = world.get_mut<interaction::DoorComponent>(request.target);
      auto* body = world.get_mut<physics::PhysicsComponent>(request.target);
      if (door == nullptr || body == nullptr) continue;
      interaction::toggle_door(*door, *body);
    }
  });
}

}  // namespace velmoran::modules::interact
