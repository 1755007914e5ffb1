#pragma once
#include "core/gameworld/world_module.h"

namespace velmoran::modules::script {
// The storages of ScriptComponent and ImageComponent, the two queues of
// script calls (immediate and timed) that the game loop's queued-call pass
// empties, the broadcast requests, and the systems that register the
// entities' scripts (`script_register`) and turn broadcasts and the physics
// step's overlaps and contacts into calls (`script_broadcast_system`,
// `script_proximity_event_system`).
core::gameworld::WorldModule world_module();
}  // namespace velmoran::modules::script
