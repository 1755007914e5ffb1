#pragma once
#include "core/gameworld/world_module.h"

namespace velmoran::modules::coins {
// CoinsSystem.
core::gameworld::WorldModule world_module();
}  // namespace velmoran::modules::coins
