#pragma once
#include "core/gameworld/world_module.h"

namespace velmoran::modules::building {
// Building: its component kinds, the "build" section and the build pipeline.
core::gameworld::WorldModule world_module();
}  // namespace velmoran::modules::building
