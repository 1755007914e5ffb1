#pragma once
#include "core/gameworld/world_module.h"

namespace velmoran::modules::gameevents {
// Puts an empty EventManager into the world and says at start-up that the
// events are not fetched from the backend yet.
core::gameworld::WorldModule world_module();
}  // namespace velmoran::modules::gameevents
