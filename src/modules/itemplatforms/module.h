#pragma once
#include "core/gameworld/world_module.h"

namespace velmoran::modules::itemplatforms {
// The item-platform system `item_platforms`.
core::gameworld::WorldModule world_module();
}  // namespace velmoran::modules::itemplatforms
