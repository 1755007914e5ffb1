#pragma once
#include "core/gameworld/world_module.h"

namespace velmoran::modules::interact {
// The interaction steps: `interact_input`, `interact_search`, the per-kind
// handlers and `replication_current_target`.
core::gameworld::WorldModule world_module();
}  // namespace velmoran::modules::interact
