#pragma once
#include "core/gameworld/world_module.h"

namespace velmoran::modules::grow {
// GrowingComponent, the `growing` system and the start-up check of the young
// kinds' settings.
core::gameworld::WorldModule world_module();
}  // namespace velmoran::modules::grow
