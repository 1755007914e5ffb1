/*
 * Pairs the names of two entity components with their registration functions in a constant table,
 * which world_module hands out under the name "entities".
 */
#include "entities/module.h"

#include "entities/components.h"

namespace velmoran::entities {
namespace {

constexpr core::gameworld::ComponentKind kKinds[] = {
    {"EntityTypeComponent", &core::gameworld::register_kind<EntityTypeComponent>},
    {"SpawnPointComponent", &core::gameworld::register_kind<SpawnPointComponent>},
};

}  // namespace

core::gameworld::WorldModule world_module() { return {.name = "entities", .component_kinds = kKinds}; }

}  // namespace velmoran::entities
