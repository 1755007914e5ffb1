#include "modules/pathfinding/module.h"

#include "modules/pathfinding/systems/pathfinding.h"

namespace velmoran::modules::pathfinding {

void register_systems(core::gameworld::SystemRegistry& registry) {
  core::gameworld::register_system<PathFindingSystem>(registry);
}

core::gameworld::WorldModule world_module() { return {.name = "pathfinding", .register_systems = register_systems}; }

}  // namespace velmoran::modules::pathfinding
