#include "modules/autodoors/module.h"

#include "modules/autodoors/components.h"
#include "modules/autodoors/systems/auto_doors.h"

namespace velmoran::modules::autodoors {
namespace {

constexpr core::gameworld::ComponentKind kKinds[] = {
    {"AutomaticDoorComponent", &core::gameworld::register_kind<AutomaticDoorComponent>},
};

void register_systems(core::gameworld::SystemRegistry& registry) {
  core::gameworld::register_system<AutomaticDoorSystem>(registry);
}

}  // namespace

core::gameworld::WorldModule world_module() {
  return {.name = "autodoors", .component_kinds = kKinds, .register_systems = register_systems};
}

}  // namespace velmoran::modules::autodoors
