#include "modules/hats/module.h"

#include "modules/hats/systems/critical.h"
#include "modules/hats/systems/druidhat.h"
#include "modules/hats/systems/hatfilter.h"
#include "modules/hats/systems/pumpkinhat.h"
#include "modules/hats/systems/santahat.h"

namespace velmoran::modules::hats {
namespace {

// The pumpkin hat (`pumpkinhat`) and the santa hat (`santahat`) act only while
// the Halloween or Christmas game event runs.
void register_systems(core::gameworld::SystemRegistry& registry) {
  core::gameworld::register_system<DamageCriticalFilterSystem>(registry);
  core::gameworld::register_system<HatDamageFilterSystem>(registry);
  core::gameworld::register_system<DruidHatSystem>(registry);
  core::gameworld::register_system<PumpkinHatSystem>(registry);
  core::gameworld::register_system<SantaHatSystem>(registry);
}

}  // namespace

core::gameworld::WorldModule world_module() { return {.name = "hats", .register_systems = register_systems}; }

}  // namespace velmoran::modules::hats
