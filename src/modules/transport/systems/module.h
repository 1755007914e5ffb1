#pragma once
#include "core/gameworld/world_module.h"

namespace velmoran::modules::transport {
// The vehicle systems: collision damage (`transport_damage`), seats
// (`transport_seat`), driving (`transport`) and the push on mounting
// (`transport_mount_push`).
core::gameworld::WorldModule systems_module();
}  // namespace velmoran::modules::transport
