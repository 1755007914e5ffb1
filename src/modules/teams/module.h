#pragma once
#include "core/gameworld/world_module.h"

namespace velmoran::modules::teams {
// NameComponent and TeamComponent.
core::gameworld::WorldModule world_module();
}  // namespace velmoran::modules::teams
