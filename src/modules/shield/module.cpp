#include "modules/shield/module.h"

#include "modules/shield/systems/shield_filter.h"

namespace velmoran::modules::shield {
namespace {

// `ice_shield` and `spider_shield` (systems/trapping_shields.h) are not
// registered: the traps they make come from the IceTrap and WebTrap prefabs,
// which the entity factory does not have yet (entities::has_prefab). They
// join the dispatcher with those prefabs, given a bundle source of each.
void register_systems(core::gameworld::SystemRegistry& registry) {
  core::gameworld::register_system<ShieldDamageFilterSystem>(registry);
}

}  // namespace

core::gameworld::WorldModule world_module() { return {.name = "shield", .register_systems = register_systems}; }

}  // namespace velmoran::modules::shield
