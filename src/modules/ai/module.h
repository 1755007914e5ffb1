#pragma once
#include "core/gameworld/world_module.h"

namespace velmoran::modules::ai {
// BehaviorComponent, BehaviorDataComponent, TargetSearchComponent.
core::gameworld::WorldModule world_module();
}  // namespace velmoran::modules::ai
