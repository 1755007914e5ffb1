#pragma once
#include "core/gameworld/world_module.h"

namespace velmoran::modules::trade {
// The trade book (pending requests and open trades) and the trade system
// (`trade_system`).
core::gameworld::WorldModule world_module();
}  // namespace velmoran::modules::trade
