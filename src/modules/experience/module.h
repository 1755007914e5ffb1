#pragma once
#include "core/gameworld/world_module.h"

namespace velmoran::modules::experience {
// ExperienceComponent, ExpirienceReward.
core::gameworld::WorldModule world_module();
}  // namespace velmoran::modules::experience
