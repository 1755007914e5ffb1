#pragma once
#include "core/gameworld/world_module.h"

namespace velmoran::modules::night {
// LightComponent and the `light_damage` and `night_events` systems.
core::gameworld::WorldModule world_module();
}  // namespace velmoran::modules::night
