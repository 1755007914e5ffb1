/*
 * Ties the death-spawn component and its system to the world: world_module() returns the component
 * table together with the callback that registers the system.
 */
#include "modules/deathspawn/module.h"

#include "modules/deathspawn/components.h"
#include "modules/deathspawn/systems/deathspawn.h"

namespace velmoran::modules::deathspawn {
namespace {

constexpr core::gameworld::ComponentKind kKinds[] = {
    {"DeathSpawnComponent", &core::gameworld::register_kind<DeathSpawnComponent>},
};

// Runs when the caller invokes the callback, not when world_module() builds the description.
void register_systems(core::gameworld::SystemRegistry& registry) {
  core::gameworld::register_system<DeathSpawnSystem>(registry);
}

}  // namespace

core::gameworld::WorldModule world_module() {
  return {.name = "deathspawn", .component_kinds = kKinds, .register_systems = register_systems};
}

}  // namespace velmoran::modules::deathspawn
