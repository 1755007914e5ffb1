#include "modules/boostpad/module.h"

#include "modules/boostpad/systems/boostpad.h"

namespace velmoran::modules::boostpad {
namespace {

void register_systems(core::gameworld::SystemRegistry& registry) {
  core::gameworld::register_system<BoostPadSystem>(registry);
}

}  // namespace

core::gameworld::WorldModule world_module() { return {.name = "boostpad", .register_systems = register_systems}; }

}  // namespace velmoran::modules::boostpad
