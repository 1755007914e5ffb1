#pragma once
#include "core/gameworld/world_module.h"

namespace velmoran::modules::autodoors {
// AutomaticDoorComponent and the automatic door step (`auto_doors`).
core::gameworld::WorldModule world_module();
}  // namespace velmoran::modules::autodoors
