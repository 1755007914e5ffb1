/*
 * Applies each unit-state request directly to the target's components, in two parts that don't
 * depend on each other.
 */
#include "modules/interact/systems/interact_switch_unit.h"

#include "core/gameworld/system_registry.h"

namespace velmoran::modules::interact {

void SwitchAIUnitStateSystem::run(ecs::World& world) {
  core::gameworld::timed_run(world, timer_name, [&] {
    requests_.each(world, [&](const interaction::InteractRequestEvent& request) {
      if (auto* unit = world.get_mut<ai_unit::UnitBehaviorComponent>(request.target)) {
        unit->hold_position = !unit->hold_position;
      }
      // The post is overwritten whichever way `hold_position` went, so a switch back to false
      // moves it too.
      auto* post = world.get_mut<InitialPositionComponent>(request.target);
      const auto* at = world.get<TransformComponent>(request.target);
      if (post != nullptr && at != nullptr) post->position = at->position.value;
    });
  });
}

}  // namespace velmoran::modules::interact
