#include "modules/tower/module.h"

#include "modules/tower/components.h"

namespace velmoran::modules::tower {
namespace {

constexpr core::gameworld::ComponentKind kKinds[] = {
    {"TowerComponent", &core::gameworld::register_kind<TowerComponent>},
};

}  // namespace

core::gameworld::WorldModule world_module() { return {.name = "tower", .component_kinds = kKinds}; }

}  // namespace velmoran::modules::tower
