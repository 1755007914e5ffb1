#include "modules/hats/module.h"

#include "modules/hats/systems/critical.h"
#include "modules/hats/systems/druidhat.h"
#include "modules/hats/systems/hatfilter.h"

namespace velmoran::modules::hats {
namespace {

// The pumpkin hat (`pumpkinhat`) and the santa hat (`santahat`) are built and
// tested but not registered: they act only while the Halloween or Christmas
// game event runs, and nothing fills EventManager yet (the game event system
// is not built), so no event is ever active.
void register_systems(core::gameworld::SystemRegistry& registry) {
  core::gameworld::register_system<DamageCriticalFilterSystem>(registry);
  core::gameworld::register_system<HatDamageFilterSystem>(registry);
  core::gameworld::register_system<DruidHatSystem>(registry);
}

}  // namespace

core::gameworld::WorldModule world_module() { return {.name = "hats", .register_systems = register_systems}; }

}  // namespace velmoran::modules::hats
