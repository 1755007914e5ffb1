#pragma once
// The step of the electrical parts' record: every part a builder makes starts
// alike and the settings alone decide what it gives and draws.
#include "entities/prefab/prefab.h"
#include "entities/prefab/steps.h"
#include "modules/electricity/components.h"
#include "modules/environment/settings.h"

namespace velmoran::entities::prefab {

// No production, no consumption, switched on, neither energized nor
// overloaded, each state going out with the first replication; flagged
// changed, so the electricity step files the new part on its next pass.
// Then the ".electrical" keys (signed 32-bit; anything else keeps 0).
template <>
struct Step<modules::electricity::ElectricalComponent> {
  static void preset(modules::electricity::ElectricalComponent& part, const BuildContext&) {
    part = modules::electricity::ElectricalComponent{};
    fresh(part.energized);
    fresh(part.overload);
    fresh(part.enabled);
    part.state_changed = true;
  }
  static void read(modules::electricity::ElectricalComponent& part, const BuildContext& context) {
    modules::environment::read_electrical_component(part, context.prefix, context.config);
  }
};

}  // namespace velmoran::entities::prefab
