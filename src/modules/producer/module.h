#pragma once
#include "core/gameworld/world_module.h"

namespace velmoran::modules::producer {
// ProducerComponent and the `producers` step that fills producers over time.
core::gameworld::WorldModule world_module();
}  // namespace velmoran::modules::producer
