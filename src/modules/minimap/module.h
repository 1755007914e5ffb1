#pragma once
#include "core/gameworld/world_module.h"

namespace velmoran::modules::minimap {
// MinimapComponent.
core::gameworld::WorldModule world_module();
}  // namespace velmoran::modules::minimap
