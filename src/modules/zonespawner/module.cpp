#include "modules/zonespawner/module.h"

#include "modules/zonespawner/settings.h"
#include "modules/zonespawner/systems/zone_spawner.h"

namespace velmoran::modules::zonespawner {
namespace {

void register_systems(core::gameworld::SystemRegistry& registry) {
  core::gameworld::register_system<ZoneSpawnerSystem>(registry);
}

// A record naming a zone type or entity kind that does not exist, or with an
// hour_mod of 0, stops the start-up naming the field.
Expected<bool> check_records(ecs::World&, const core::gameworld::WorldSetupContext& context) {
  if (auto fault = check_zone_spawner_config(context.config)) return fail(*fault);
  return true;
}

}  // namespace

core::gameworld::WorldModule world_module() {
  return {.name = "zonespawner", .register_systems = register_systems, .set_up_world = check_records};
}

}  // namespace velmoran::modules::zonespawner
