#pragma once
#include "core/gameworld/world_module.h"

namespace velmoran::modules::progression {
// SkillTreeComponent, StatisticsCollectorComponent and KillCounterComponent.
core::gameworld::WorldModule world_module();
}  // namespace velmoran::modules::progression
