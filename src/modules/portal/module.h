#pragma once
#include "core/gameworld/world_module.h"

namespace velmoran::modules::portal {
// PortalComponent, the PortalEvent channel and the `portal` step.
core::gameworld::WorldModule world_module();
}  // namespace velmoran::modules::portal
