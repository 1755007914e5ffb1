#pragma once
#include "core/gameworld/world_module.h"

namespace velmoran::modules::stamina {
// StaminaComponent. Stamina restoration is not built yet.
core::gameworld::WorldModule world_module();
}  // namespace velmoran::modules::stamina
