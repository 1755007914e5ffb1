#pragma once
#include "core/gameworld/system_registry.h"

namespace velmoran::modules::spatial {
// spatial_hash.
void register_systems(core::gameworld::SystemRegistry& registry);
}
