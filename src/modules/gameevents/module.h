#pragma once
#include "core/gameworld/world_module.h"

namespace velmoran::modules::gameevents {
// Puts an empty EventManager into the world and registers the game event
// system (`game_events`), which fills it from the backend.
core::gameworld::WorldModule world_module();
}  // namespace velmoran::modules::gameevents
