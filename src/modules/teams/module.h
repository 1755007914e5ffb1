#pragma once
#include "core/gameworld/world_module.h"

namespace velmoran::modules::teams {
// NameComponent, TeamComponent and the sizes of the team manager's tables
// in the memory statistics.
core::gameworld::WorldModule world_module();
}  // namespace velmoran::modules::teams
