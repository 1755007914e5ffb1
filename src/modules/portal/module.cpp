/*
 * Describes the portal feature to the code that builds a world: world_module() returns its name,
 * the component table and a callback, and that callback registers the step when given a registry.
 */
#include "modules/portal/module.h"

#include "modules/portal/components.h"
#include "modules/portal/systems/portal.h"

namespace velmoran::modules::portal {
namespace {

constexpr core::gameworld::ComponentKind kKinds[] = {
    {"PortalComponent", &core::gameworld::register_kind<PortalComponent>},
};

void register_systems(core::gameworld::SystemRegistry& registry) {
  core::gameworld::register_system<PortaSystem>(registry);
}

}  // namespace

core::gameworld::WorldModule world_module() {
  return {.name = "portal", .component_kinds = kKinds, .register_systems = register_systems};
}

}  // namespace velmoran::modules::portal
