#pragma once
#include "core/gameworld/system_registry.h"

namespace velmoran::modules::id {
void register_systems(core::gameworld::SystemRegistry& registry);
}
