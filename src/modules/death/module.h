#pragma once
// The death module: the death records and the three death systems.
#include "core/gameworld/world_module.h"

namespace velmoran::modules::death {

core::gameworld::WorldModule world_module();

}  // namespace velmoran::modules::death
