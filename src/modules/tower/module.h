#pragma once
#include "core/gameworld/world_module.h"

namespace velmoran::modules::tower {
// TowerComponent.
core::gameworld::WorldModule world_module();
}  // namespace velmoran::modules::tower
