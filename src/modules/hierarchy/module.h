#pragma once
#include "core/gameworld/system_registry.h"
#include "core/gameworld/world_module.h"

namespace velmoran::modules::hierarchy {
// hierachy.
void register_systems(core::gameworld::SystemRegistry& registry);

// ParentComponent, ChildComponent and the systems.
core::gameworld::WorldModule world_module();
}  // namespace velmoran::modules::hierarchy
