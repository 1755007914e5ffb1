#pragma once
#include "core/gameworld/world_module.h"

namespace velmoran::modules::script {
// The storages of ScriptComponent and ImageComponent, and the two queues of
// script calls (immediate and timed) that the game loop's queued-call pass
// empties. No system yet: nothing registers an entity's script
// (`script_register` is left out).
core::gameworld::WorldModule world_module();
}  // namespace velmoran::modules::script
