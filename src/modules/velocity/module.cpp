/*
 * Describes the velocity module to the game world: its name and the callback that adds
 * VelocityApplySystem to a system registry.
 */
#include "modules/velocity/module.h"

#include "modules/velocity/systems/velocity.h"

namespace velmoran::modules::velocity {
namespace {

void register_systems(core::gameworld::SystemRegistry& registry) {
  core::gameworld::register_system<VelocityApplySystem>(registry);
}

}  // namespace

core::gameworld::WorldModule world_module() { return {.name = "velocity", .register_systems = register_systems}; }

}  // namespace velmoran::modules::velocity
