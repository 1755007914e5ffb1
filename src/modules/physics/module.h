#pragma once
#include "core/gameworld/system_registry.h"
#include "core/gameworld/world_module.h"

namespace velmoran::modules::physics {
// physics, sensors, predicted_transform, physics_report.
void register_systems(core::gameworld::SystemRegistry& registry);

// VelocityComponent and the systems.
core::gameworld::WorldModule world_module();
}  // namespace velmoran::modules::physics
