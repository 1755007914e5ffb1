#pragma once
#include "core/gameworld/world_module.h"

namespace velmoran::modules::sacrifices {
// SacrificesComponent and the `sacrifices` and `sacrifices_filter` systems.
core::gameworld::WorldModule world_module();
}  // namespace velmoran::modules::sacrifices
