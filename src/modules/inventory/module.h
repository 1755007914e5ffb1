#pragma once
#include "core/gameworld/world_module.h"

namespace velmoran::modules::inventory {
// InventoryComponent, ItemPlatformComponent.
core::gameworld::WorldModule world_module();
}  // namespace velmoran::modules::inventory
