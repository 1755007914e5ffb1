#pragma once
#include "core/gameworld/world_module.h"

namespace velmoran::modules::breakable {
// BreakComponent.
core::gameworld::WorldModule world_module();
}  // namespace velmoran::modules::breakable
