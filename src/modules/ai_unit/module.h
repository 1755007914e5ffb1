#pragma once
#include "core/gameworld/world_module.h"

namespace velmoran::modules::ai_unit {
// UnitBehaviorComponent, UnitBehaviorDataComponent.
core::gameworld::WorldModule world_module();
}  // namespace velmoran::modules::ai_unit
