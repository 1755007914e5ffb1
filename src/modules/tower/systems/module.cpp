#include "modules/tower/systems/module.h"

#include "modules/tower/systems/towers.h"

namespace velmoran::modules::tower {
namespace {

void register_systems(core::gameworld::SystemRegistry& registry) {
  core::gameworld::register_system<TowerSystem>(registry);
}

}  // namespace

core::gameworld::WorldModule systems_module() { return {.name = "tower_systems", .register_systems = register_systems}; }

}  // namespace velmoran::modules::tower
