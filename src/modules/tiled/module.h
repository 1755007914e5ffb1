#pragma once
#include "core/gameworld/world_module.h"

namespace velmoran::tiled {
// TiledObjectComponent and TileImageComponent.
core::gameworld::WorldModule world_module();
}  // namespace velmoran::tiled
