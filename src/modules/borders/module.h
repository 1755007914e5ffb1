#pragma once
#include "core/gameworld/world_module.h"

namespace velmoran::modules::borders {
// The `borders` system; its BorderControllerComponent is the environment's.
core::gameworld::WorldModule world_module();
}  // namespace velmoran::modules::borders
