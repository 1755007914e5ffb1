#pragma once
#include "core/gameworld/world_module.h"

namespace velmoran::modules::actions {
// The native actions' systems: `action_spawn_limit_system` and `native_actions`.
core::gameworld::WorldModule systems_module();
}  // namespace velmoran::modules::actions
