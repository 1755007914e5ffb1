#include "modules/progression/module.h"

#include "modules/progression/components.h"

namespace velmoran::modules::progression {
namespace {

constexpr core::gameworld::ComponentKind kKinds[] = {
    {"SkillTreeComponent", &core::gameworld::register_kind<SkillTreeComponent>},
    {"StatisticsCollectorComponent", &core::gameworld::register_kind<StatisticsCollectorComponent>},
    {"KillCounterComponent", &core::gameworld::register_kind<KillCounterComponent>},
};

}  // namespace

core::gameworld::WorldModule world_module() { return {.name = "progression", .component_kinds = kKinds}; }

}  // namespace velmoran::modules::progression
