#pragma once
#include "core/gameworld/system_registry.h"
#include "core/gameworld/world_module.h"

namespace velmoran::modules::score {
// The leaderboard.
void register_systems(core::gameworld::SystemRegistry& registry);

// ScoreReward, ScoreComponent and the leaderboard.
core::gameworld::WorldModule world_module();
}  // namespace velmoran::modules::score
