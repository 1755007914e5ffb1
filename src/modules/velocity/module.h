#pragma once
#include "core/gameworld/world_module.h"

namespace velmoran::modules::velocity {
// The `velocity` system; its records live with physics (VelocityComponent)
// and the character module (SpeedComponent).
core::gameworld::WorldModule world_module();
}  // namespace velmoran::modules::velocity
