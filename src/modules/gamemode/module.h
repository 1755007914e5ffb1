#pragma once
#include "core/gameworld/world_module.h"

namespace velmoran::modules::gamemode {
// Puts the GameModeResource of --gamemode into the world (standard when the
// option is absent or names no mode).
core::gameworld::WorldModule world_module();
}  // namespace velmoran::modules::gamemode
