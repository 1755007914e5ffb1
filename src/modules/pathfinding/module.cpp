#include "modules/pathfinding/module.h"

#include "modules/pathfinding/systems/pathfinding.h"

namespace velmoran::modules::pathfinding {

void register_systems(core::gameworld::SystemRegistry& registry) {
  core::gameworld::register_system<PathFindingSystem>(registry);
}

}  // namespace velmoran::modules::pathfinding
