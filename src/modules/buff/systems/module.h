#pragma once
#include "core/gameworld/world_module.h"

namespace velmoran::modules::buff {
// The buff damage filter and bleeding: apart from the buff records, which
// the damage and network libraries link.
core::gameworld::WorldModule systems_module();
}  // namespace velmoran::modules::buff
