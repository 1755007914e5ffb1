#pragma once
#include "core/gameworld/world_module.h"

namespace velmoran::modules::tags {
// TagsComponent.
core::gameworld::WorldModule world_module();
}  // namespace velmoran::modules::tags
