/*
 * Registers BleedBuffSystem and then BuffDamageFilterSystem, and returns a record without
 * component kinds, since the BuffComponent both read is registered through the buff module's own
 * record.
 */
#include "modules/buff/systems/module.h"

#include "modules/buff/systems/bleed_buff_system.h"
#include "modules/buff/systems/buff_damage_filter.h"

namespace velmoran::modules::buff {
namespace {

void register_systems(core::gameworld::SystemRegistry& registry) {
  core::gameworld::register_system<BleedBuffSystem>(registry);
  core::gameworld::register_system<BuffDamageFilterSystem>(registry);
}

}  // namespace

core::gameworld::WorldModule systems_module() {
  return {.name = "buff_systems", .register_systems = register_systems};
}

}  // namespace velmoran::modules::buff
