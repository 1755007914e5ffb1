#include "modules/activity/module.h"

#include "modules/activity/components.h"
#include "modules/activity/systems/activity.h"

namespace velmoran::modules::activity {
namespace {

constexpr core::gameworld::ComponentKind kKinds[] = {
    {"ActivityComponent", &core::gameworld::register_kind<ActivityComponent>},
};

void register_systems(core::gameworld::SystemRegistry& registry) {
  core::gameworld::register_system<ActivitySystem>(registry);
}

}  // namespace

core::gameworld::WorldModule world_module() {
  return {.name = "activity", .component_kinds = kKinds, .register_systems = register_systems};
}

}  // namespace velmoran::modules::activity
