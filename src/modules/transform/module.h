#pragma once
#include "core/gameworld/world_module.h"

namespace velmoran::modules::transform {
// InitialPositionComponent. TransformComponent gets its storage from the
// systems that use it.
core::gameworld::WorldModule world_module();
}  // namespace velmoran::modules::transform
