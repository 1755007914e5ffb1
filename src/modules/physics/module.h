#pragma once
#include "core/gameworld/system_registry.h"

namespace velmoran::modules::physics {
// physics, sensors, predicted_transform, physics_report.
void register_systems(core::gameworld::SystemRegistry& registry);
}
