#pragma once
#include "core/gameworld/world_module.h"

namespace velmoran::modules::shield {
// The shield filter (`shield_filter`). The ice and web shields' systems are
// built but not registered: see module.cpp.
core::gameworld::WorldModule world_module();
}  // namespace velmoran::modules::shield
