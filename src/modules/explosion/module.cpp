/*
 * Adds the explosion step to the world through a callback that registers ExplosionSystem; the
 * module lists no component kinds of its own.
 */
#include "modules/explosion/module.h"

#include "modules/explosion/systems/explosions.h"

namespace velmoran::modules::explosion {
namespace {

void register_systems(core::gameworld::SystemRegistry& registry) {
  core::gameworld::register_system<ExplosionSystem>(registry);
}

}  // namespace

core::gameworld::WorldModule world_module() {
  return {.name = "explosion", .register_systems = register_systems};
}

}  // namespace velmoran::modules::explosion
