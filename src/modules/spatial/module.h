#pragma once
#include "core/gameworld/system_registry.h"
#include "core/gameworld/world_module.h"

namespace velmoran::modules::spatial {
// spatial_hash.
void register_systems(core::gameworld::SystemRegistry& registry);

// The systems; records the spatial hash's sizes (memory_stats.h).
core::gameworld::WorldModule world_module();
}  // namespace velmoran::modules::spatial
