#pragma once
#include "core/gameworld/world_module.h"

namespace velmoran::modules::creatures {
// BehaviorComponent.
core::gameworld::WorldModule world_module();
}  // namespace velmoran::modules::creatures
