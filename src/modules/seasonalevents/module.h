#pragma once
#include "core/gameworld/world_module.h"

namespace velmoran::modules::seasonalevents {
// The seasonal event systems `halloween_event`, `treasurehunt_event`,
// `easter_event` and `christmas_event`, and the start-up check of the hunts'
// settings.
core::gameworld::WorldModule world_module();
}  // namespace velmoran::modules::seasonalevents
