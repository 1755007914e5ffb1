#pragma once
#include "core/gameworld/world_module.h"

namespace velmoran::modules::consumer {
// ConsumerComponent. The burning step is not built yet: stations keep their
// fuel once filled.
core::gameworld::WorldModule world_module();
}  // namespace velmoran::modules::consumer
