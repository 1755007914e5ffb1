#pragma once
#include "core/gameworld/world_module.h"

namespace velmoran::modules::teams {
// NameComponent.
core::gameworld::WorldModule world_module();
}  // namespace velmoran::modules::teams
