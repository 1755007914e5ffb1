#pragma once
#include "core/gameworld/system_registry.h"
#include "core/gameworld/world_module.h"

namespace velmoran::modules::score {
// The leaderboard and the score generator.
void register_systems(core::gameworld::SystemRegistry& registry);

// ScoreReward, ScoreComponent, ScoreGeneratorComponent, the leaderboard and the score generator.
core::gameworld::WorldModule world_module();
}  // namespace velmoran::modules::score
