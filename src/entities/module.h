#pragma once
#include "core/gameworld/world_module.h"

namespace velmoran::entities {
// The entity kind components (EntityTypeComponent, SpawnPointComponent).
core::gameworld::WorldModule world_module();
}  // namespace velmoran::entities
