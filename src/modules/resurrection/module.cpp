/*
 * Describes the resurrection module to the game world: one component kind with its registering
 * function, and one system added through a callback.
 */
#include "modules/resurrection/module.h"

#include "modules/resurrection/components.h"
#include "modules/resurrection/systems/resurrection.h"

namespace velmoran::modules::resurrection {
namespace {

// At namespace scope, so that the table outlives the descriptor returned below.
constexpr core::gameworld::ComponentKind kKinds[] = {
    {"ResurrectionComponent", &core::gameworld::register_kind<ResurrectionComponent>},
};

void register_systems(core::gameworld::SystemRegistry& registry) {
  core::gameworld::register_system<ResurrectionSystem>(registry);
}

}  // namespace

core::gameworld::WorldModule world_module() {
  return {.name = "resurrection", .component_kinds = kKinds, .register_systems = register_systems};
}

}  // namespace velmoran::modules::resurrection
