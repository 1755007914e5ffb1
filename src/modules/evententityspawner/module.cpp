#include "modules/evententityspawner/module.h"

#include "modules/evententityspawner/settings.h"
#include "modules/evententityspawner/systems/evententities.h"

namespace velmoran::modules::evententityspawner {
namespace {

void register_systems(core::gameworld::SystemRegistry& registry) {
  core::gameworld::register_system<EventEntitySpawnSystem>(registry);
}

// A group naming an entity kind that does not exist stops the start-up
// naming the key.
Expected<bool> check_groups(ecs::World&, const core::gameworld::WorldSetupContext& context) {
  if (auto fault = check_eventspawners_config(context.config)) return fail(*fault);
  return true;
}

}  // namespace

core::gameworld::WorldModule world_module() {
  return {.name = "evententityspawner", .register_systems = register_systems, .set_up_world = check_groups};
}

}  // namespace velmoran::modules::evententityspawner
