#pragma once
#include "core/gameworld/world_module.h"

namespace velmoran::modules::script {
// ScriptComponent's storage, the two queues of script calls (immediate and
// timed) that the game loop's queued-call pass empties, and `script_register`,
// which registers the entities' scripts.
core::gameworld::WorldModule world_module();
}  // namespace velmoran::modules::script
