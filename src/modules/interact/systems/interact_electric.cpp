/*
 * Inverts the electrical part named by each switch request, one request after another, so two
 * requests for one part in a run leave `enabled` where it began but `state_changed` still raised.
 */
#include "modules/interact/systems/interact_electric.h"

#include "core/gameworld/system_registry.h"

namespace velmoran::modules::interact {

void InteractSwitchElectricStateSystem::run(ecs::World& world) {
  core::gameworld::timed_run(world, timer_name, [&] {
    requests_.each(world, [&](const interaction::InteractRequestEvent& request) {
      auto* part = world.get_mut<environment::ElectricalComponent>(request.target);
      if (part == nullptr) return;
      part->enabled.set(!part->enabled.value);
      part->state_changed = true;
    });
  });
}

}  // namespace velmoran::modules::interact
