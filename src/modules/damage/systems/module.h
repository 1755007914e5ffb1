#pragma once
#include "core/gameworld/world_module.h"

namespace velmoran::modules::damage {
// The damage list's systems: the child filter, the game-mode filter, the
// damage step and the clearing step; puts the damage and health-loss lists
// into the world.
core::gameworld::WorldModule systems_module();
}  // namespace velmoran::modules::damage
