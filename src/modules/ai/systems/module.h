#pragma once
#include "core/gameworld/world_module.h"

namespace velmoran::modules::ai {
// The `behavior` and `targetsearch` systems.
core::gameworld::WorldModule systems_module();
}  // namespace velmoran::modules::ai
