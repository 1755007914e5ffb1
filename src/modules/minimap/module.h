#pragma once
#include "core/gameworld/world_module.h"

namespace velmoran::modules::minimap {
// MinimapComponent and StaticMinimapComponent; the `minimap` and
// `static_minimap` systems.
core::gameworld::WorldModule world_module();
}  // namespace velmoran::modules::minimap
