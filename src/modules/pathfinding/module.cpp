/*
 * Describes path finding to the game world as one WorldModule value, which pairs the component
 * names with their registration functions and carries the callback that registers the system.
 */
#include "modules/pathfinding/module.h"

#include "modules/pathfinding/components.h"
#include "modules/pathfinding/systems/pathfinding.h"

namespace velmoran::modules::pathfinding {
namespace {

// Static storage keeps the table alive after world_module returns.
constexpr core::gameworld::ComponentKind kKinds[] = {
    {"PathAgent", &core::gameworld::register_kind<PathAgent>},
    {"PathInput", &core::gameworld::register_kind<PathInput>},
};

}  // namespace

void register_systems(core::gameworld::SystemRegistry& registry) {
  core::gameworld::register_system<PathFindingSystem>(registry);
}

core::gameworld::WorldModule world_module() {
  return {.name = "pathfinding", .component_kinds = kKinds, .register_systems = register_systems};
}

}  // namespace velmoran::modules::pathfinding
