#include "modules/interact/systems/interact_electric.h"

#include "core/gameworld/system_registry.h"

namespace velmoran::modules::interact {

void InteractSwitchElectricStateSystem::run(ecs::World& world) {
  core::gameworld::timed_run(world, timer_name, [&] {
    auto& channel = world.fetch_mut<ecs::EventChannel<interaction::InteractRequestEvent>>();
    if (!requests_.valid()) requests_ = channel.register_reader();
    for (const interaction::InteractRequestEvent& request : channel.read(requests_)) {
      if (request.kind != interaction::InteractKind::ElectricSwitch || !world.is_alive(request.target)) continue;
      auto* part = world.get_mut<environment::ElectricalComponent>(request.target);
      if (part == nullptr) continue;
      part->enabled.set(!part->enabled.value);
      part->state_changed = true;
    }
  });
}

}  // namespace velmoran::modules::interact
