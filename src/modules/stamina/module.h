#pragma once
#include "core/gameworld/world_module.h"

namespace velmoran::modules::stamina {
// StaminaComponent and the `stamina_restore` system.
core::gameworld::WorldModule world_module();
}  // namespace velmoran::modules::stamina
