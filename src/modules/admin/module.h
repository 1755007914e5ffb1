#pragma once
#include "core/gameworld/world_module.h"

namespace velmoran::modules::admin {
// Puts an empty BanList and an inactive Lockdown into the world.
core::gameworld::WorldModule world_module();
}  // namespace velmoran::modules::admin
