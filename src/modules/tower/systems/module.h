#pragma once
#include "core/gameworld/world_module.h"

namespace velmoran::modules::tower {
// The `towers` system.
core::gameworld::WorldModule systems_module();
}  // namespace velmoran::modules::tower
