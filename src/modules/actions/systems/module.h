#pragma once
#include "core/gameworld/world_module.h"

namespace velmoran::modules::actions {
// The native actions' systems: `native_actions`.
core::gameworld::WorldModule systems_module();
}  // namespace velmoran::modules::actions
