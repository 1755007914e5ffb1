#include "modules/dropset/module.h"

#include "modules/dropset/components.h"
#include "modules/dropset/systems/dropset.h"

namespace velmoran::modules::dropset {
namespace {

constexpr core::gameworld::ComponentKind kKinds[] = {
    {"DropSetComponent", &core::gameworld::register_kind<DropSetComponent>},
};

void register_systems(core::gameworld::SystemRegistry& registry) {
  core::gameworld::register_system<DropSetSystem>(registry);
}

}  // namespace

core::gameworld::WorldModule world_module() {
  return {.name = "dropset", .component_kinds = kKinds, .register_systems = register_systems};
}

}  // namespace velmoran::modules::dropset
