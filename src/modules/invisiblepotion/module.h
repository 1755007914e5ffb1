#pragma once
#include "core/gameworld/world_module.h"

namespace velmoran::modules::invisiblepotion {
// InvisiblePotionComponent and the InvisiblePotionUseEvent channel.
core::gameworld::WorldModule world_module();
}  // namespace velmoran::modules::invisiblepotion
