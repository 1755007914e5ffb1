#pragma once
#include "core/gameworld/world_module.h"

namespace velmoran::modules::skills {
// The experience and skill damage filters.
core::gameworld::WorldModule world_module();
}  // namespace velmoran::modules::skills
