#include "modules/collisiondamage/module.h"

#include "modules/collisiondamage/components.h"
#include "modules/collisiondamage/systems/collision_damage.h"

namespace velmoran::modules::collisiondamage {
namespace {

constexpr core::gameworld::ComponentKind kKinds[] = {
    {"CollisionDamageComponent", &core::gameworld::register_kind<CollisionDamageComponent>},
};

void register_systems(core::gameworld::SystemRegistry& registry) {
  core::gameworld::register_system<CollisionDamageSystem>(registry);
}

}  // namespace

core::gameworld::WorldModule world_module() {
  return {.name = "collisiondamage", .component_kinds = kKinds, .register_systems = register_systems};
}

}  // namespace velmoran::modules::collisiondamage
