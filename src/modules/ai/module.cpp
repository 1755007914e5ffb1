/*
 * Gives the world setup a table that pairs component names with the functions registering them.
 */
#include "modules/ai/module.h"

#include "modules/ai/components.h"

namespace velmoran::modules::ai {
namespace {

// Static storage keeps the table valid after world_module has returned its descriptor.
constexpr core::gameworld::ComponentKind kKinds[] = {
    {"BehaviorComponent", &core::gameworld::register_kind<BehaviorComponent>},
    {"BehaviorDataComponent", &core::gameworld::register_kind<BehaviorDataComponent>},
    {"TargetSearchComponent", &core::gameworld::register_kind<TargetSearchComponent>},
};

}  // namespace

core::gameworld::WorldModule world_module() { return {.name = "ai", .component_kinds = kKinds}; }

}  // namespace velmoran::modules::ai
