#include "modules/hierarchy/module.h"

#include "modules/hierarchy/systems/hierachy.h"

namespace velmoran::modules::hierarchy {

void register_systems(core::gameworld::SystemRegistry& registry) {
  core::gameworld::register_system<HierarchySystem>(registry);
}

}  // namespace velmoran::modules::hierarchy
