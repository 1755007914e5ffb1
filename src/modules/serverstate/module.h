#pragma once
#include "core/gameworld/world_module.h"

namespace velmoran::modules::serverstate {
// Puts an empty ServerStateResource into the world.
core::gameworld::WorldModule world_module();
}  // namespace velmoran::modules::serverstate
