#pragma once
#include "core/gameworld/world_module.h"

namespace velmoran::modules::teams {
// The team systems (`team_management`, `team_navigation`): apart from the
// team records, which the entity builders and the network module link.
core::gameworld::WorldModule systems_module();
}  // namespace velmoran::modules::teams
