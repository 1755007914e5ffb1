#pragma once
#include "core/gameworld/world_module.h"

namespace velmoran::modules::weapons {
// The weapons with effects beyond their damage: the spider sword (and the
// dark sword, built but not yet in the world).
core::gameworld::WorldModule world_module();
}  // namespace velmoran::modules::weapons
