#pragma once
#include "core/gameworld/world_module.h"

namespace velmoran::modules::environment {
// The environment's systems, apart from its records: they talk to clients and
// give items, and the network and inventory modules link the records
// themselves. Registers `daytime` and `day_damage`; its start-up step stops the
// start-up on a `daytime.score_rewards` that does not read.
core::gameworld::WorldModule systems_module();
}  // namespace velmoran::modules::environment
