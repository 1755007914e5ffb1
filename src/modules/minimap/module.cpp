#include "modules/minimap/module.h"

#include "modules/minimap/components.h"
#include "modules/minimap/systems/minimap.h"
#include "modules/minimap/systems/static_minimap.h"

namespace velmoran::modules::minimap {
namespace {

constexpr core::gameworld::ComponentKind kKinds[] = {
    {"MinimapComponent", &core::gameworld::register_kind<MinimapComponent>},
    {"StaticMinimapComponent", &core::gameworld::register_kind<StaticMinimapComponent>},
};

void register_systems(core::gameworld::SystemRegistry& registry) {
  core::gameworld::register_system<StaticMinimapSystem>(registry);
  core::gameworld::register_system<MinimapSystem>(registry);
}

}  // namespace

core::gameworld::WorldModule world_module() {
  return {.name = "minimap",
          .component_kinds = kKinds,
          .register_systems = register_systems};
}

}  // namespace velmoran::modules::minimap
