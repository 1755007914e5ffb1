#pragma once
#include "core/gameworld/system_registry.h"
#include "core/gameworld/world_module.h"

namespace velmoran::modules::culling {
// The culling system.
void register_systems(core::gameworld::SystemRegistry& registry);

// CullingMarker, the culling system and the set of entities in some client's
// view (CullingVisibleEntities), which replication refills every tick.
core::gameworld::WorldModule world_module();
}  // namespace velmoran::modules::culling
