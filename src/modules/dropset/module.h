#pragma once
#include "core/gameworld/world_module.h"

namespace velmoran::modules::dropset {
// DropSetComponent and the death-drop system.
core::gameworld::WorldModule world_module();
}  // namespace velmoran::modules::dropset
