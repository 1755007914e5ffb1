#pragma once
#include "core/gameworld/system_registry.h"
#include "core/gameworld/world_module.h"

namespace velmoran::modules::killcounter {
// The kill badge system.
void register_systems(core::gameworld::SystemRegistry& registry);

// The kill badge system; the kill counts live in the player's
// `progression::KillCounterComponent`.
core::gameworld::WorldModule world_module();
}  // namespace velmoran::modules::killcounter
