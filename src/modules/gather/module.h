#pragma once
#include "core/gameworld/world_module.h"

namespace velmoran::modules::gather {
// The `gathering` step: hits on resources give the attacker items.
core::gameworld::WorldModule world_module();
}  // namespace velmoran::modules::gather
