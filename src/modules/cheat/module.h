#pragma once
#include "core/gameworld/world_module.h"

namespace velmoran::modules::cheat {
// Registers the administrator command system (`cheat`).
core::gameworld::WorldModule world_module();
}  // namespace velmoran::modules::cheat
