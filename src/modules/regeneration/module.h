#pragma once
#include "core/gameworld/world_module.h"

namespace velmoran::modules::regeneration {
// RegenerationComponent, the HealthRestoredEvent channel and the regeneration system.
core::gameworld::WorldModule world_module();
}  // namespace velmoran::modules::regeneration
