#include "modules/mirrordamage/module.h"

#include "modules/mirrordamage/components.h"
#include "modules/mirrordamage/systems/flammable.h"
#include "modules/mirrordamage/systems/mirror_damage_filter.h"

namespace velmoran::modules::mirrordamage {
namespace {

constexpr core::gameworld::ComponentKind kKinds[] = {
    {"FlammableComponent", &core::gameworld::register_kind<FlammableComponent>},
};

void register_systems(core::gameworld::SystemRegistry& registry) {
  core::gameworld::register_system<MirrorDamageFilterSystem>(registry);
  core::gameworld::register_system<FlammableSystem>(registry);
}

}  // namespace

core::gameworld::WorldModule world_module() {
  return {.name = "mirrordamage", .component_kinds = kKinds, .register_systems = register_systems};
}

}  // namespace velmoran::modules::mirrordamage
