#pragma once
#include "core/gameworld/world_module.h"

namespace velmoran::modules::transport {
// TransportComponent, TransportSeatComponent, TransportDriverComponent,
// TransportPushOnMountComponent, and the vehicle systems: collision damage
// (`transport_damage`), seats (`transport_seat`), driving (`transport`) and
// the push on mounting (`transport_mount_push`).
core::gameworld::WorldModule world_module();
}  // namespace velmoran::modules::transport
