#pragma once
#include "core/gameworld/world_module.h"

namespace velmoran::modules::replication {
// ReplicationControllerComponent, CullingComponent and the replication
// system; logs at start-up the replicated components that are not built yet.
core::gameworld::WorldModule world_module();
}  // namespace velmoran::modules::replication
