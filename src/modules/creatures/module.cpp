/*
 * Describes the creatures world module as a name and a one-row component table, with no systems or
 * world setup of its own.
 */
#include "modules/creatures/module.h"

#include "modules/creatures/components.h"

namespace velmoran::modules::creatures {
namespace {

constexpr core::gameworld::ComponentKind kKinds[] = {
    {"BehaviorComponent", &core::gameworld::register_kind<BehaviorComponent>},
};

}  // namespace

core::gameworld::WorldModule world_module() { return {.name = "creatures", .component_kinds = kKinds}; }

}  // namespace velmoran::modules::creatures
