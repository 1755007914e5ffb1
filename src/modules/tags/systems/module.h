#pragma once
#include "core/gameworld/world_module.h"

namespace velmoran::modules::tags {
// The tag damage filter: apart from the tag records, which the damage
// records link.
core::gameworld::WorldModule systems_module();
}  // namespace velmoran::modules::tags
