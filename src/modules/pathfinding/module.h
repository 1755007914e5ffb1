#pragma once
#include "core/gameworld/system_registry.h"

namespace velmoran::modules::pathfinding {
// pathfinding.
void register_systems(core::gameworld::SystemRegistry& registry);
}
