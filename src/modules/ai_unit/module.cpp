/*
 * Lists the two unit components in a constant table, each name paired with the function that
 * registers its type, and hands it out in the module record.
 */
#include "modules/ai_unit/module.h"

#include "modules/ai_unit/components.h"

namespace velmoran::modules::ai_unit {
namespace {

constexpr core::gameworld::ComponentKind kKinds[] = {
    {"UnitBehaviorComponent", &core::gameworld::register_kind<UnitBehaviorComponent>},
    {"UnitBehaviorDataComponent", &core::gameworld::register_kind<UnitBehaviorDataComponent>},
};

}  // namespace

core::gameworld::WorldModule world_module() { return {.name = "ai_unit", .component_kinds = kKinds}; }

}  // namespace velmoran::modules::ai_unit
