#pragma once
#include "core/gameworld/world_module.h"

namespace velmoran::modules::spawner {
// SpawnerComponent, the `spawner` and `spawner_report` systems, and the
// start-up check of the spawner kinds' settings.
core::gameworld::WorldModule world_module();
}  // namespace velmoran::modules::spawner
