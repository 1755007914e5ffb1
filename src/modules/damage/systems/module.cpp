#include "modules/damage/systems/module.h"

#include "modules/damage/damage_event.h"
#include "modules/damage/systems/damage_clear_events.h"
#include "modules/damage/systems/damage_filter_child.h"
#include "modules/damage/systems/damage_receive.h"
#include "modules/damage/systems/gamemode_damage_filter.h"
#include "modules/damage/systems/health_warden.h"
#include "modules/damage/systems/invasion_alert.h"
#include "modules/damage/warden.h"

namespace velmoran::modules::damage {
namespace {

void register_systems(core::gameworld::SystemRegistry& registry) {
  core::gameworld::register_system<DamageChildFilterSystem>(registry);
  core::gameworld::register_system<GameModeDamageFilterSystem>(registry);
  core::gameworld::register_system<DamageReceiveSystem>(registry);
  core::gameworld::register_system<DamageClearEventsSystem>(registry);
  core::gameworld::register_system<HealthWardenSystem>(registry);
  core::gameworld::register_system<InvasionAlertSystem>(registry);
}

Expected<bool> insert_damage_lists(ecs::World& world, const core::gameworld::WorldSetupContext&) {
  world.insert_resource(DamageEvents{});
  world.insert_resource(HealthLossEvents{});
  world.insert_resource(HealthWardenReport{});
  return true;
}

}  // namespace

core::gameworld::WorldModule systems_module() {
  return {.name = "damage_systems", .register_systems = register_systems, .set_up_world = insert_damage_lists};
}

}  // namespace velmoran::modules::damage
