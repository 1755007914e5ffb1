#pragma once
#include "core/gameworld/world_module.h"

namespace velmoran::modules::mirrordamage {
// FlammableComponent and the `mirror_damage_filter` and `flammable` systems.
core::gameworld::WorldModule world_module();
}  // namespace velmoran::modules::mirrordamage
