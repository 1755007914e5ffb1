#pragma once
#include "core/gameworld/world_module.h"

namespace velmoran::modules::evententityspawner {
// The `evententities` system and the start-up check of its groups.
core::gameworld::WorldModule world_module();
}  // namespace velmoran::modules::evententityspawner
