#pragma once
#include "core/gameworld/world_module.h"

namespace velmoran::modules::drop {
// DropComponent, the drop event channels, DropRateManager, and the systems
// drop_system and drop_limit.
core::gameworld::WorldModule world_module();
}  // namespace velmoran::modules::drop
