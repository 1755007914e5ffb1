#pragma once
#include "core/gameworld/world_module.h"

namespace velmoran::modules::actions {
// AOEEmitter and ActionSpawnMarker.
core::gameworld::WorldModule world_module();
}  // namespace velmoran::modules::actions
