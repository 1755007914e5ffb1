#pragma once
#include "core/gameworld/world_module.h"

namespace velmoran::modules::resurrection {
// ResurrectionComponent and the `resurrection` system.
core::gameworld::WorldModule world_module();
}  // namespace velmoran::modules::resurrection
