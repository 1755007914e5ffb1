/*
 * Registers the fire tower system alone; it lists no component kinds and no set-up step, since
 * FireTowerComponent belongs to the environment.
 */
#include "modules/firetower/module.h"

#include "modules/firetower/systems/firetowers.h"

namespace velmoran::modules::firetower {
namespace {

void register_systems(core::gameworld::SystemRegistry& registry) {
  core::gameworld::register_system<FireTowerSystem>(registry);
}

}  // namespace

core::gameworld::WorldModule world_module() { return {.name = "firetower", .register_systems = register_systems}; }

}  // namespace velmoran::modules::firetower
