#pragma once
#include "core/gameworld/world_module.h"

namespace velmoran::modules::skilltree {
// The skill tree step (`skill_tree`).
core::gameworld::WorldModule world_module();
}  // namespace velmoran::modules::skilltree
