#pragma once
// The steps of the components only fire, powder and barrels carry: the fire's
// own record and the barrel's break record.
#include "entities/prefab/prefab.h"
#include "modules/breakable/components.h"
#include "modules/breakable/settings.h"
#include "modules/fire/components.h"
#include "modules/fire/settings.h"

namespace velmoran::entities::prefab {

// Touching nothing, every number 0; then the period (into the countdown too,
// so the first periodic pass comes one period after the fire was made), the
// hit's size and the time a fire burns without fuel.
template <>
struct Step<modules::fire::FireComponent> {
  static void preset(modules::fire::FireComponent& fire, const BuildContext&) { fire = modules::fire::FireComponent{}; }
  static void read(modules::fire::FireComponent& fire, const BuildContext& context) {
    modules::fire::read_collision_damage_timeouts(fire, context.config, context.prefix);
  }
};

// Nothing to drop, a blow takes 0; then ".break.damage" and ".break.drop".
template <>
struct Step<modules::breakable::BreakComponent> {
  static void preset(modules::breakable::BreakComponent& broken, const BuildContext&) {
    broken = modules::breakable::BreakComponent{};
  }
  static void read(modules::breakable::BreakComponent& broken, const BuildContext& context) {
    modules::breakable::read_break_config(broken, context.prefix, context.config);
  }
};

}  // namespace velmoran::entities::prefab
