#include "modules/weapons/module.h"

#include "modules/weapons/systems/darksword.h"
#include "modules/weapons/systems/spidersword.h"

namespace velmoran::modules::weapons {
namespace {

// The dark sword raises shadows only at night, by the clock that `daytime`
// advances.
void register_systems(core::gameworld::SystemRegistry& registry) {
  core::gameworld::register_system<DarkSwordSystem>(registry);
  core::gameworld::register_system<SpiderSwordSystem>(registry);
}

}  // namespace

core::gameworld::WorldModule world_module() { return {.name = "weapons", .register_systems = register_systems}; }

}  // namespace velmoran::modules::weapons
