#pragma once
#include "core/gameworld/world_module.h"

namespace velmoran::modules::appearance {

// Reads the skin tables into the world at set-up; a bad table stops start-up.
core::gameworld::WorldModule world_module();

}  // namespace velmoran::modules::appearance
