#pragma once
#include "core/gameworld/world_module.h"

namespace velmoran::modules::radiation {
// No records or systems yet: the radiation rules (`radiation_control`) are
// not built, which the start-up logs.
core::gameworld::WorldModule world_module();
}  // namespace velmoran::modules::radiation
