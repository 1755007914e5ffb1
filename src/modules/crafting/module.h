#pragma once
#include "core/gameworld/world_module.h"

namespace velmoran::modules::crafting {
// CraftComponent, RepairItemsComponent, ShopComponent, RepairComponent, SmelterComponent.
core::gameworld::WorldModule world_module();
}  // namespace velmoran::modules::crafting
