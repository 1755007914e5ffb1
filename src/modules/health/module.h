#pragma once
#include "core/gameworld/world_module.h"

namespace velmoran::modules::health {
// HealthComponent.
core::gameworld::WorldModule world_module();
}  // namespace velmoran::modules::health
