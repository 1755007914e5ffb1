#pragma once
#include "core/gameworld/world_module.h"

namespace velmoran::modules::consumer {
// ConsumerComponent and the `consumers` step that burns stations' fuel over time.
core::gameworld::WorldModule world_module();
}  // namespace velmoran::modules::consumer
