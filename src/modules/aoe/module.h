#pragma once
#include "core/gameworld/world_module.h"

namespace velmoran::modules::aoe {
// The area emitters' step (its record, AOEEmitter, is an actions record).
core::gameworld::WorldModule world_module();
}  // namespace velmoran::modules::aoe
