#include "modules/borders/module.h"

#include "modules/borders/systems/borders.h"

namespace velmoran::modules::borders {
namespace {

void register_systems(core::gameworld::SystemRegistry& registry) {
  core::gameworld::register_system<BorderSystem>(registry);
}

}  // namespace

core::gameworld::WorldModule world_module() { return {.name = "borders", .register_systems = register_systems}; }

}  // namespace velmoran::modules::borders
