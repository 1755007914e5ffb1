#pragma once
#include "core/gameworld/world_module.h"

namespace velmoran::modules::battleroyale {

// The battle-royale system and its arena mark. In the battle-royale mode a
// `battleroyale.group` that names no loaded map group stops the start-up.
core::gameworld::WorldModule world_module();

}  // namespace velmoran::modules::battleroyale
