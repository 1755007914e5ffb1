#pragma once
#include "core/gameworld/world_module.h"

namespace velmoran::modules::building {
// BuilderComponent, BuildZoneSensorComponent.
core::gameworld::WorldModule world_module();
}  // namespace velmoran::modules::building
