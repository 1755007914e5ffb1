#include "modules/killcounter/module.h"

#include "modules/killcounter/systems/kill_counter_system.h"

namespace velmoran::modules::killcounter {

void register_systems(core::gameworld::SystemRegistry& registry) {
  core::gameworld::register_system<KillCounterSystemInternal>(registry);
}

core::gameworld::WorldModule world_module() {
  return {.name = "killcounter", .register_systems = register_systems};
}

}  // namespace velmoran::modules::killcounter
