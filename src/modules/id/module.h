#pragma once
#include "core/gameworld/system_registry.h"
#include "core/gameworld/world_module.h"

namespace velmoran::modules::id {
// update_entity_table.
void register_systems(core::gameworld::SystemRegistry& registry);

// IdComponent and the systems; records the entity table's sizes
// ("entity_table:count", "entity_table:rev_count") and takes dead entities out
// of it after each maintenance of the world.
core::gameworld::WorldModule world_module();
}  // namespace velmoran::modules::id
