#include "modules/night/module.h"

#include "modules/night/components.h"
#include "modules/night/systems/light_damage.h"
#include "modules/night/systems/night_events.h"

namespace velmoran::modules::night {
namespace {

constexpr core::gameworld::ComponentKind kKinds[] = {
    {"LightComponent", &core::gameworld::register_kind<LightComponent>},
};

void register_systems(core::gameworld::SystemRegistry& registry) {
  core::gameworld::register_system<LightDamageSystem>(registry);
  core::gameworld::register_system<NightEventSystem>(registry);
}

}  // namespace

core::gameworld::WorldModule world_module() {
  return {.name = "night", .component_kinds = kKinds, .register_systems = register_systems};
}

}  // namespace velmoran::modules::night
