#pragma once
#include "core/gameworld/world_module.h"

namespace velmoran::modules::zonespawner {
// The `zone_spawner` system and the start-up check of its records.
core::gameworld::WorldModule world_module();
}  // namespace velmoran::modules::zonespawner
