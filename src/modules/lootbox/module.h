#pragma once
#include "core/gameworld/world_module.h"

namespace velmoran::modules::lootbox {
// CrateComponent.
core::gameworld::WorldModule world_module();
}  // namespace velmoran::modules::lootbox
