#pragma once
#include "core/gameworld/world_module.h"

namespace velmoran::modules::serialization {

// The "serialization" system: a returning player's saved inventory is taken
// from the local store and put back into its new player.
core::gameworld::WorldModule world_module();

}  // namespace velmoran::modules::serialization
