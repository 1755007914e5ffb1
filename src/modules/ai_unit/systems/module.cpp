/*
 * Hands out a module record whose callback adds the unit behaviour system to the registry it is
 * given.
 */
#include "modules/ai_unit/systems/module.h"

#include "modules/ai_unit/systems/unit_behavior.h"

namespace velmoran::modules::ai_unit {
namespace {

void register_systems(core::gameworld::SystemRegistry& registry) {
  core::gameworld::register_system<UnitBehaviorSystem>(registry);
}

}  // namespace

core::gameworld::WorldModule systems_module() {
  return {.name = "ai_unit_systems", .register_systems = register_systems};
}

}  // namespace velmoran::modules::ai_unit
