/*
 * Registers culling's marker component and system, and gives each world the visibility set that
 * the system reads.
 */
#include "modules/culling/module.h"

#include "modules/culling/components.h"
#include "modules/culling/systems/culling.h"

namespace velmoran::modules::culling {
namespace {

constexpr core::gameworld::ComponentKind kKinds[] = {
    {"CullingMarker", &core::gameworld::register_kind<CullingMarker>},
};

// The system fetches this set without checking for it, so it must exist before the first run. A
// set already in the world is kept with its contents.
Expected<bool> set_up_culling(ecs::World& world, const core::gameworld::WorldSetupContext&) {
  if (!world.has_resource<CullingVisibleEntities>()) world.insert_resource(CullingVisibleEntities{});
  return true;
}

}  // namespace

void register_systems(core::gameworld::SystemRegistry& registry) {
  core::gameworld::register_system<CullingSystem>(registry);
}

core::gameworld::WorldModule world_module() {
  return {.name = "culling",
          .component_kinds = kKinds,
          .register_systems = register_systems,
          .set_up_world = set_up_culling};
}

}  // namespace velmoran::modules::culling
