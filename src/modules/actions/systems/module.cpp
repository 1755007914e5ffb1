#include "modules/actions/systems/module.h"

#include "modules/actions/systems/action_spawn_limit.h"
#include "modules/actions/systems/native_actions.h"

namespace velmoran::modules::actions {
namespace {

void register_systems(core::gameworld::SystemRegistry& registry) {
  core::gameworld::register_system<ActionSpawnLimitSystem>(registry);
  core::gameworld::register_system<NativeActionsSystem>(registry);
}

}  // namespace

core::gameworld::WorldModule systems_module() {
  return {.name = "actions_systems", .register_systems = register_systems};
}

}  // namespace velmoran::modules::actions
