#pragma once
#include "core/gameworld/system_registry.h"
#include "core/gameworld/world_module.h"

namespace velmoran::modules::pathfinding {
// pathfinding.
void register_systems(core::gameworld::SystemRegistry& registry);

// The systems.
core::gameworld::WorldModule world_module();
}  // namespace velmoran::modules::pathfinding
