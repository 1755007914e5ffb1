/*
 * Describes the visibility module to the game world: its name, the component kind it brings and
 * the callback that adds VisibilityHatSystem.
 */
#include "modules/visibility/module.h"

#include "core/gameworld/system_registry.h"
#include "modules/visibility/components.h"
#include "modules/visibility/systems/visibility_hat.h"

namespace velmoran::modules::visibility {
namespace {

// Has static storage, so the module record can go on referring to it after world_module returns.
constexpr core::gameworld::ComponentKind kKinds[] = {
    {"VisibilityComponent", &core::gameworld::register_kind<VisibilityComponent>},
};

void register_systems(core::gameworld::SystemRegistry& registry) {
  core::gameworld::register_system<VisibilityHatSystem>(registry);
}

}  // namespace

core::gameworld::WorldModule world_module() {
  return {.name = "visibility", .component_kinds = kKinds, .register_systems = register_systems};
}

}  // namespace velmoran::modules::visibility
