/*
 * Registers the fire component and system and creates the channel through which other steps
 * request fires.
 */
#include "modules/fire/module.h"

#include "modules/fire/components.h"
#include "modules/fire/systems/fire.h"

namespace velmoran::modules::fire {
namespace {

constexpr core::gameworld::ComponentKind kKinds[] = {
    {"FireComponent", &core::gameworld::register_kind<FireComponent>},
};

void register_systems(core::gameworld::SystemRegistry& registry) {
  core::gameworld::register_system<FireSystem>(registry);
}

// The fire system fetches this channel in every run before it looks for any fire, so it must exist
// even in a world without fires.
Expected<bool> insert_fire_resources(ecs::World& world, const core::gameworld::WorldSetupContext&) {
  world.insert_resource(ecs::EventChannel<RequestFireEvent>{});
  return true;
}

}  // namespace

core::gameworld::WorldModule world_module() {
  return {.name = "fire",
          .component_kinds = kKinds,
          .register_systems = register_systems,
          .set_up_world = insert_fire_resources};
}

}  // namespace velmoran::modules::fire
