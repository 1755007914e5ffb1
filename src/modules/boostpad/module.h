#pragma once
#include "core/gameworld/world_module.h"

namespace velmoran::modules::boostpad {
// The `boostpad` step of boost pads and travolators (their record,
// BoostPadComponent, is an environment record).
core::gameworld::WorldModule world_module();
}  // namespace velmoran::modules::boostpad
