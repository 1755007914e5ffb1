/*
 * Hands the world one table entry for the mine component and one callback for the mine system;
 * world_module() bundles both under the module's name.
 */
#include "modules/deathoncollision/module.h"

#include "modules/deathoncollision/components.h"
#include "modules/deathoncollision/systems/death_on_collision.h"

namespace velmoran::modules::deathoncollision {
namespace {

constexpr core::gameworld::ComponentKind kKinds[] = {
    {"MineDeathOnCollisionComponent", &core::gameworld::register_kind<MineDeathOnCollisionComponent>},
};

// Passed on as a function: the system is registered only when the holder of the WorldModule calls
// it.
void register_systems(core::gameworld::SystemRegistry& registry) {
  core::gameworld::register_system<MineDeathOnCollisionSystem>(registry);
}

}  // namespace

core::gameworld::WorldModule world_module() {
  return {.name = "deathoncollision", .component_kinds = kKinds, .register_systems = register_systems};
}

}  // namespace velmoran::modules::deathoncollision
