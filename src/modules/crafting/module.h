#pragma once
#include "core/gameworld/world_module.h"

namespace velmoran::modules::crafting {
// Crafting: its component kinds, the "craft" and "shop" sections and the craft, shop and repair pipelines.
core::gameworld::WorldModule world_module();
}  // namespace velmoran::modules::crafting
