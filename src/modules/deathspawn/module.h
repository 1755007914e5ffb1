#pragma once
// The death-spawn module: DeathSpawnComponent and the death-spawn system.
#include "core/gameworld/world_module.h"

namespace velmoran::modules::deathspawn {

core::gameworld::WorldModule world_module();

}  // namespace velmoran::modules::deathspawn
