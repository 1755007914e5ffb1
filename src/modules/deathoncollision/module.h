#pragma once
// Contact mines: MineDeathOnCollisionComponent, its settings reader and the
// `death_on_collision` system.
#include "core/gameworld/world_module.h"

namespace velmoran::modules::deathoncollision {

core::gameworld::WorldModule world_module();

}  // namespace velmoran::modules::deathoncollision
