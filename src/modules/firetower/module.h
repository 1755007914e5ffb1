#pragma once
#include "core/gameworld/world_module.h"

namespace velmoran::modules::firetower {
// The `firetowers` system; its FireTowerComponent is the environment's.
core::gameworld::WorldModule world_module();
}  // namespace velmoran::modules::firetower
