#pragma once
#include "core/gameworld/world_module.h"

namespace velmoran::modules::activity {
// ActivityComponent.
core::gameworld::WorldModule world_module();
}  // namespace velmoran::modules::activity
