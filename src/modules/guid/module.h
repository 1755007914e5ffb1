#pragma once
#include "core/gameworld/system_registry.h"
#include "core/gameworld/world_module.h"

namespace velmoran::modules::guid {
// guid_track.
void register_systems(core::gameworld::SystemRegistry& registry);

// GUIDComponent and the systems.
core::gameworld::WorldModule world_module();
}  // namespace velmoran::modules::guid
