#include "modules/minimap/module.h"

#include "modules/minimap/components.h"
#include "modules/minimap/systems/minimap.h"
#include "modules/minimap/systems/static_minimap.h"
#include "utils/log.h"

namespace velmoran::modules::minimap {
namespace {

constexpr std::string_view kLogTarget = "velmoran::modules::minimap";

constexpr core::gameworld::ComponentKind kKinds[] = {
    {"MinimapComponent", &core::gameworld::register_kind<MinimapComponent>},
    {"StaticMinimapComponent", &core::gameworld::register_kind<StaticMinimapComponent>},
};

void register_systems(core::gameworld::SystemRegistry& registry) {
  core::gameworld::register_system<StaticMinimapSystem>(registry);
  core::gameworld::register_system<MinimapSystem>(registry);
}

Expected<bool> announce_missing_rules(ecs::World&, const core::gameworld::WorldSetupContext&) {
  VLOG_INFO(kLogTarget,
            "[STARTUP] The minimap has no day/night cycle to read yet: night-only points are never listed and "
            "unrelated points are never dropped at night");
  return true;
}

}  // namespace

core::gameworld::WorldModule world_module() {
  return {.name = "minimap",
          .component_kinds = kKinds,
          .register_systems = register_systems,
          .set_up_world = announce_missing_rules};
}

}  // namespace velmoran::modules::minimap
