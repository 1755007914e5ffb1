/*
 * Declares the module's descriptor and the registration function that the descriptor carries.
 */
#pragma once
#include "core/gameworld/system_registry.h"
#include "core/gameworld/world_module.h"

namespace velmoran::modules::announcement {
// The announcement system.
void register_systems(core::gameworld::SystemRegistry& registry);

core::gameworld::WorldModule world_module();
}  // namespace velmoran::modules::announcement
