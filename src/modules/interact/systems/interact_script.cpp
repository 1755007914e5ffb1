/*
 * Hands the target of each script request to queue_script_hook, with a callback that combines the
 * script cell and id it receives with the requesting player into an interaction_request.
 */
#include "modules/interact/systems/interact_script.h"

#include <cstdint>

#include "core/gameworld/system_registry.h"
#include "core/scripts/calls.h"

namespace velmoran::modules::interact {

void InteractScriptSystem::run(ecs::World& world) {
  core::gameworld::timed_run(world, timer_name, [&] {
    requests_.each(world, [&](const interaction::InteractRequestEvent& request) {
      script::queue_script_hook(world, request.target, [&](core::scripts::ScriptContextCell& cell, std::uint64_t id) {
        return core::scripts::interaction_request(cell, request.player, id);
      });
    });
  });
}

}  // namespace velmoran::modules::interact
