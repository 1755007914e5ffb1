#pragma once
#include "core/gameworld/world_module.h"

namespace velmoran::modules::script {
// ScriptComponent's storage. No system: without a script engine nothing
// registers, compiles or runs the scripts (`script_register` is left out).
core::gameworld::WorldModule world_module();
}  // namespace velmoran::modules::script
