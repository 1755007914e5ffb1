#include "modules/aoe/module.h"

#include "modules/aoe/systems/aoe_system.h"

namespace velmoran::modules::aoe {
namespace {

void register_systems(core::gameworld::SystemRegistry& registry) {
  core::gameworld::register_system<AOESystem>(registry);
}

}  // namespace

core::gameworld::WorldModule world_module() {
  return {.name = "aoe", .register_systems = register_systems};
}

}  // namespace velmoran::modules::aoe
