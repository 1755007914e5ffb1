#pragma once
#include "core/gameworld/world_module.h"

namespace velmoran::modules::character {
// The on-foot character systems: stay, move, the action start and one system
// per action (melee, area heal, shooting, throwing, grappling, spraying,
// repairing, breaking, placing, using, opening).
core::gameworld::WorldModule systems_module();
}  // namespace velmoran::modules::character
