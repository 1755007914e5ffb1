#pragma once
#include "core/gameworld/world_module.h"

namespace velmoran::modules::transport {
// TransportComponent, TransportSeatComponent, TransportDriverComponent and
// TransportPushOnMountComponent.
core::gameworld::WorldModule world_module();
}  // namespace velmoran::modules::transport
