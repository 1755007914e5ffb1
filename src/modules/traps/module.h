#pragma once
#include "core/gameworld/world_module.h"

namespace velmoran::modules::traps {
// TrapComponent.
core::gameworld::WorldModule world_module();
}  // namespace velmoran::modules::traps
