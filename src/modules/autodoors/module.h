#pragma once
#include "core/gameworld/world_module.h"

namespace velmoran::modules::autodoors {
// AutomaticDoorComponent. The automatic door step (`auto_doors`) is not built
// yet: a door forced open stays open.
core::gameworld::WorldModule world_module();
}  // namespace velmoran::modules::autodoors
