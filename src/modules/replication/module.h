#pragma once
#include "core/gameworld/world_module.h"

namespace velmoran::modules::replication {
// ReplicationControllerComponent, VisibilityComponent and CullingComponent.
core::gameworld::WorldModule world_module();
}  // namespace velmoran::modules::replication
