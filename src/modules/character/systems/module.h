#pragma once
#include "core/gameworld/world_module.h"

namespace velmoran::modules::character {
// The on-foot character systems: stay, move and the action start. The action
// systems themselves (melee, shooting, throwing, grappling, spraying, area
// heal, repairing, breaking, placing, using, opening) are not built yet: a
// character that starts one of those actions stays in its state until they are.
core::gameworld::WorldModule systems_module();
}  // namespace velmoran::modules::character
