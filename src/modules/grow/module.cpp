#include "modules/grow/module.h"

#include "modules/grow/components.h"
#include "modules/grow/settings.h"
#include "modules/grow/systems/growing.h"

namespace velmoran::modules::grow {
namespace {

constexpr core::gameworld::ComponentKind kKinds[] = {
    {"GrowingComponent", &core::gameworld::register_kind<GrowingComponent>},
};

void register_systems(core::gameworld::SystemRegistry& registry) {
  core::gameworld::register_system<GrowingSystem>(registry);
}

// A young kind growing into a kind that does not exist stops the start-up
// naming the key.
Expected<bool> check_settings(ecs::World&, const core::gameworld::WorldSetupContext& context) {
  if (auto fault = check_growing_settings(context.config)) return fail(*fault);
  return true;
}

}  // namespace

core::gameworld::WorldModule world_module() {
  return {.name = "grow", .component_kinds = kKinds, .register_systems = register_systems,
          .set_up_world = check_settings};
}

}  // namespace velmoran::modules::grow
