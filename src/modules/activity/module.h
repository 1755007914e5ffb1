#pragma once
#include "core/gameworld/world_module.h"

namespace velmoran::modules::activity {
// ActivityComponent and the `activity` system.
core::gameworld::WorldModule world_module();
}  // namespace velmoran::modules::activity
