#pragma once
// Fire: FireComponent, RequestFireEvent, the fire's settings reader and the
// `fire` system.
#include "core/gameworld/world_module.h"

namespace velmoran::modules::fire {

core::gameworld::WorldModule world_module();

}  // namespace velmoran::modules::fire
