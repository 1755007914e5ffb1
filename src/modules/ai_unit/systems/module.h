#pragma once
#include "core/gameworld/world_module.h"

namespace velmoran::modules::ai_unit {
// The `unit_behavior` system.
core::gameworld::WorldModule systems_module();
}  // namespace velmoran::modules::ai_unit
