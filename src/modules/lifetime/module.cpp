#include "modules/lifetime/module.h"

#include "modules/lifetime/systems/lifetime.h"

namespace velmoran::modules::lifetime {
namespace {

void register_systems(core::gameworld::SystemRegistry& registry) {
  core::gameworld::register_system<LifetimeSystem>(registry);
}

}  // namespace

core::gameworld::WorldModule world_module() { return {.name = "lifetime", .register_systems = register_systems}; }

}  // namespace velmoran::modules::lifetime
