#include "modules/farm/module.h"

#include "modules/farm/components.h"
#include "modules/farm/settings.h"
#include "modules/farm/systems/farm_spawner.h"

namespace velmoran::modules::farm {
namespace {

constexpr core::gameworld::ComponentKind kKinds[] = {
    {"FarmSpawnerComponent", &core::gameworld::register_kind<FarmSpawnerComponent>},
};

void register_systems(core::gameworld::SystemRegistry& registry) {
  core::gameworld::register_system<FarmSpawnerSystem>(registry);
}

// A farm kind naming an animal kind that does not exist stops the start-up
// naming the key.
Expected<bool> check_settings(ecs::World&, const core::gameworld::WorldSetupContext& context) {
  if (auto fault = check_farm_settings(context.config)) return fail(*fault);
  return true;
}

}  // namespace

core::gameworld::WorldModule world_module() {
  return {.name = "farm", .component_kinds = kKinds, .register_systems = register_systems,
          .set_up_world = check_settings};
}

}  // namespace velmoran::modules::farm
