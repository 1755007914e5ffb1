/*
 * Describes the shield module to the game world by a name and a function that registers its
 * systems, the damage filter first and then the spider and ice shields. The record gives no world
 * setup step.
 */
#include "modules/shield/module.h"

#include "modules/shield/systems/shield_filter.h"
#include "modules/shield/systems/trapping_shields.h"

namespace velmoran::modules::shield {
namespace {

void register_systems(core::gameworld::SystemRegistry& registry) {
  core::gameworld::register_system<ShieldDamageFilterSystem>(registry);
  core::gameworld::register_system<SpiderShieldSystem>(registry);
  core::gameworld::register_system<IceShieldSystem>(registry);
}

}  // namespace

core::gameworld::WorldModule world_module() { return {.name = "shield", .register_systems = register_systems}; }

}  // namespace velmoran::modules::shield
