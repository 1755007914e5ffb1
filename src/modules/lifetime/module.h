#pragma once
#include "core/gameworld/world_module.h"

namespace velmoran::modules::lifetime {
// The `lifetime` system; its LifetimeComponent is the environment's.
core::gameworld::WorldModule world_module();
}  // namespace velmoran::modules::lifetime
