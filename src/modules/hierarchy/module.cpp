#include "modules/hierarchy/module.h"

#include "modules/hierarchy/components.h"
#include "modules/hierarchy/systems/hierachy.h"

namespace velmoran::modules::hierarchy {
namespace {

constexpr core::gameworld::ComponentKind kKinds[] = {
    {"ParentComponent", &core::gameworld::register_kind<ParentComponent>},
    {"ChildComponent", &core::gameworld::register_kind<ChildComponent>},
};

}  // namespace

void register_systems(core::gameworld::SystemRegistry& registry) {
  core::gameworld::register_system<HierarchySystem>(registry);
}

core::gameworld::WorldModule world_module() {
  return {.name = "hierarchy", .component_kinds = kKinds, .register_systems = register_systems};
}

}  // namespace velmoran::modules::hierarchy
