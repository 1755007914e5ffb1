#include "modules/bullet/module.h"

#include "core/ecs/event_channel.h"
#include "modules/bullet/components.h"
#include "modules/bullet/systems/bullet_damage.h"
#include "modules/bullet/systems/bullet_redirect.h"

namespace velmoran::modules::bullet {
namespace {

constexpr core::gameworld::ComponentKind kKinds[] = {
    {"BulletComponent", &core::gameworld::register_kind<BulletComponent>},
    {"ReflectBulletComponent", &core::gameworld::register_kind<ReflectBulletComponent>},
};

void register_systems(core::gameworld::SystemRegistry& registry) {
  core::gameworld::register_system<BulletDamageSystem>(registry);
  core::gameworld::register_system<BulletRedirectSystem>(registry);
}

Expected<bool> insert_bullet_channels(ecs::World& world, const core::gameworld::WorldSetupContext&) {
  world.insert_resource(ecs::EventChannel<BulletHitEntityEvent>{});
  world.insert_resource(ecs::EventChannel<BulletRemovedEvent>{});
  return true;
}

}  // namespace

core::gameworld::WorldModule world_module() {
  return {.name = "bullet",
          .component_kinds = kKinds,
          .register_systems = register_systems,
          .set_up_world = insert_bullet_channels};
}

}  // namespace velmoran::modules::bullet
