#pragma once
#include "core/gameworld/world_module.h"

namespace velmoran::modules::platform {
// PlatformComponent and the `platform` step.
core::gameworld::WorldModule world_module();
}  // namespace velmoran::modules::platform
