#pragma once
#include "core/gameworld/world_module.h"

namespace velmoran::modules::visibility {
// VisibilityComponent and the stealth step `visibility_hat`.
core::gameworld::WorldModule world_module();
}  // namespace velmoran::modules::visibility
