#pragma once
#include "core/gameworld/world_module.h"

namespace velmoran::modules::farm {
// FarmSpawnerComponent, the `farm_spawner` system and the start-up check of
// the farm kinds' settings.
core::gameworld::WorldModule world_module();
}  // namespace velmoran::modules::farm
