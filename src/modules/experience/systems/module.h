#pragma once
#include "core/gameworld/world_module.h"

namespace velmoran::modules::experience {
// The experience step (`experience`).
core::gameworld::WorldModule systems_module();
}  // namespace velmoran::modules::experience
