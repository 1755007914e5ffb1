#include "modules/spawner/module.h"

#include "entities/factory.h"
#include "modules/spawner/components.h"
#include "modules/spawner/settings.h"
#include "modules/spawner/systems/spawner.h"
#include "modules/spawner/systems/spawner_report.h"

namespace velmoran::modules::spawner {
namespace {

constexpr core::gameworld::ComponentKind kKinds[] = {
    {"SpawnerComponent", &core::gameworld::register_kind<SpawnerComponent>},
};

void register_systems(core::gameworld::SystemRegistry& registry) {
  core::gameworld::register_system<SpawnerSystem>(registry);
  core::gameworld::register_system<SpawnerReportSystem>(registry);
}

// A spawner kind naming a kind that does not exist, or level lists that no
// level can be drawn from, stop the start-up naming the key, before the map
// places any spawner.
Expected<bool> check_settings(ecs::World&, const core::gameworld::WorldSetupContext& context) {
  if (auto fault = check_spawner_settings(context.config, &entities::prefab_carries_experience)) return fail(*fault);
  return true;
}

}  // namespace

core::gameworld::WorldModule world_module() {
  return {.name = "spawner", .component_kinds = kKinds, .register_systems = register_systems,
          .set_up_world = check_settings};
}

}  // namespace velmoran::modules::spawner
