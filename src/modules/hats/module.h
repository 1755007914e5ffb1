#pragma once
#include "core/gameworld/world_module.h"

namespace velmoran::modules::hats {
// The hats' damage filters (critical hits, the hat filter) and the druid hat.
core::gameworld::WorldModule world_module();
}  // namespace velmoran::modules::hats
