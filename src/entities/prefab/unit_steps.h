#pragma once
// The steps of the components only AI units carry: the unit's behaviour
// record (the shared unit tree, no running state) and its unit settings. The
// other unit components take the creature steps (creature_steps.h) or start
// at their own defaults without a reader (velocity, input, character, the
// initial position, path input, parent list, predicted transform, platform
// contacts, the physics sync marker).
#include "entities/prefab/creature_steps.h"
#include "entities/prefab/prefab.h"
#include "entities/unit_tree.h"
#include "modules/ai_unit/components.h"
#include "modules/ai_unit/settings.h"

namespace velmoran::entities::prefab {

// The unit tree, built once and shared; no running state; following its
// parent until the row says the kind guards a post.
template <>
struct Step<modules::ai_unit::UnitBehaviorComponent> {
  static void preset(modules::ai_unit::UnitBehaviorComponent& behavior, const BuildContext&) {
    behavior = modules::ai_unit::UnitBehaviorComponent{};
    behavior.tree = unit_tree();
  }
  static void read(modules::ai_unit::UnitBehaviorComponent&, const BuildContext&) {}
};

// No weapon (345), all three distance limits 0, nothing armed; then the six
// ".behavior." unit keys.
template <>
struct Step<modules::ai_unit::UnitBehaviorDataComponent> {
  static void preset(modules::ai_unit::UnitBehaviorDataComponent& data, const BuildContext&) {
    data = modules::ai_unit::UnitBehaviorDataComponent{};
  }
  static void read(modules::ai_unit::UnitBehaviorDataComponent& data, const BuildContext& context) {
    modules::ai_unit::read_behavior_settings(data, context.prefix, context.config);
  }
};

}  // namespace velmoran::entities::prefab
