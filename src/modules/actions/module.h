#pragma once
#include "core/gameworld/world_module.h"

namespace velmoran::modules::actions {
// AOEEmitter.
core::gameworld::WorldModule world_module();
}  // namespace velmoran::modules::actions
