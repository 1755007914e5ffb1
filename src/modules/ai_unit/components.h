#pragma once
// The records of the AI units (hired and guarding fighters): their behaviour
// tree with its running state and whether they hold a post, and what the unit
// actions remember between ticks together with the kind's unit settings.
#include <memory>

#include "core/behavior_tree/tree.h"
#include "core/behavior_tree/update.h"
#include "core/ecs/component.h"
#include "modules/inventory/item_kinds.h"

namespace velmoran::modules::inventory {
struct ItemAction;
}

namespace velmoran::modules::ai_unit {

struct UnitBehaviorComponent {
  static constexpr auto ecs_storage = ecs::StorageKind::sparse;

  std::shared_ptr<const core::behavior_tree::BehaviorTree> tree;
  core::behavior_tree::BehaviorState state;
  // Set: the unit's home is its InitialPositionComponent. Clear: its home
  // follows its parent. Interacting with the unit flips it.
  bool hold_position = false;
};

struct UnitBehaviorDataComponent {
  static constexpr auto ecs_storage = ecs::StorageKind::sparse;

  // The action record of `weapon` in the items database, looked up by the
  // weapon readying and the attack signal; null until the first of them.
  const inventory::ItemAction* weapon_action = nullptr;
  double attack_pre_timer = 0.0;   // wind-up left of the current attack
  double attack_post_timer = 0.0;  // recovery left of the current attack
  float soft_distance_limit = 0.0f;
  float distance_limit = 0.0f;  // arrival distance of the walk home
  float hard_distance_limit = 0.0f;
  inventory::ItemType weapon = inventory::kNoItem;
  // A melee blow damages every entity hit, not only the target.
  bool allow_attack_many = false;
  // Keep facing the target during the wind-up.
  bool always_look_on_target = false;
};

}  // namespace velmoran::modules::ai_unit
