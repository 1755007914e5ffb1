#include "modules/weapons/module.h"

#include "modules/weapons/systems/darksword.h"
#include "modules/weapons/systems/spidersword.h"

namespace velmoran::modules::weapons {
namespace {

// The dark sword (`darksword`) is built and tested but not registered: it
// raises shadows only at night, and the day/night step that advances DayTime
// is not built. The clock stands at hour 0, which counts as night, so every
// dark-sword kill would raise a shadow at any time of day.
void register_systems(core::gameworld::SystemRegistry& registry) {
  core::gameworld::register_system<SpiderSwordSystem>(registry);
}

}  // namespace

core::gameworld::WorldModule world_module() { return {.name = "weapons", .register_systems = register_systems}; }

}  // namespace velmoran::modules::weapons
