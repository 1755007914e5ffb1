#pragma once
#include "core/gameworld/world_module.h"

namespace velmoran::modules::dropset {
// DropSetComponent.
core::gameworld::WorldModule world_module();
}  // namespace velmoran::modules::dropset
