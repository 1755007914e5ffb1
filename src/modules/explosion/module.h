#pragma once
#include "core/gameworld/world_module.h"

namespace velmoran::modules::explosion {
// The explosion step (its record, ExplosionComponent, is a damage record).
core::gameworld::WorldModule world_module();
}  // namespace velmoran::modules::explosion
