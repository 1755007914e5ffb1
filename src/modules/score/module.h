#pragma once
#include "core/gameworld/world_module.h"

namespace velmoran::modules::score {
// ScoreReward and ScoreComponent.
core::gameworld::WorldModule world_module();
}  // namespace velmoran::modules::score
