#pragma once
#include "core/gameworld/world_module.h"

namespace velmoran::modules::traps {
// TrapComponent, the `traps` system, and the TrappedEntities and TrapEvent
// resources.
core::gameworld::WorldModule world_module();
}  // namespace velmoran::modules::traps
