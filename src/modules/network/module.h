#pragma once
#include "core/gameworld/system_registry.h"
#include "core/gameworld/world_module.h"

namespace velmoran::modules::network {
// The session systems of the network module.
void register_systems(core::gameworld::SystemRegistry& registry);

// NetworkComponent, AnticheatComponent, the systems, and the module's resources: the frame codec
// (`network.frame_mask`), the delayed-disconnect table, the addressed and
// broadcast queues and the event channels of kicks, connections and quits.
core::gameworld::WorldModule world_module();
}  // namespace velmoran::modules::network
