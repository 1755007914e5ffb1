#include "modules/id/module.h"

#include "core/gameworld/system_registry.h"
#include "modules/id/systems/update_entity_table.h"

namespace velmoran::modules::id {

void register_systems(core::gameworld::SystemRegistry& registry) {
  core::gameworld::register_system<UpdateEntityTableSystem>(registry);
}

}  // namespace velmoran::modules::id
