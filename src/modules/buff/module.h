#pragma once
#include "core/gameworld/world_module.h"

namespace velmoran::modules::buff {
// BuffComponent and the buff step.
core::gameworld::WorldModule world_module();
}  // namespace velmoran::modules::buff
