#include "modules/activity/module.h"

#include "modules/activity/components.h"

namespace velmoran::modules::activity {
namespace {

constexpr core::gameworld::ComponentKind kKinds[] = {
    {"ActivityComponent", &core::gameworld::register_kind<ActivityComponent>},
};

}  // namespace

core::gameworld::WorldModule world_module() { return {.name = "activity", .component_kinds = kKinds}; }

}  // namespace velmoran::modules::activity
