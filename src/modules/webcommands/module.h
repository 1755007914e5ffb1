#pragma once
#include "core/gameworld/world_module.h"

namespace velmoran::modules::webcommands {
// Registers the web command system and puts an empty WebCommandQueue into the world.
core::gameworld::WorldModule world_module();
}  // namespace velmoran::modules::webcommands
