#pragma once
// The tuning values of a creature's behaviour, read from its kind's settings.
// The behaviour tree and its running state come with the creature systems.
#include "core/ecs/component.h"
#include "modules/inventory/item_kinds.h"
#include "modules/tags/components.h"

namespace velmoran::modules::creatures {

struct BehaviorComponent {
  static constexpr auto ecs_storage = ecs::StorageKind::sparse;

  float free_state_point_choose_distance = 0.0f;
  double free_state_timeout_max = 0.0;
  float free_state_home_radius = 0.0f;
  double free_state_move_timeout_max = 0.0;
  // Countdown of the break-attack timeout; starts at its period.
  double break_attack_timer = 0.0;
  double break_attack_timeout_max = 0.0;
  double break_attack_timeout_threshold = 0.0;
  bool allow_attack_many = false;
  float scary_distance = 0.0f;
  inventory::ItemType weapon = inventory::kNoItem;
  bool always_look_on_target = false;
  float aoe_radius = 0.0f;
  float aoe_push = 0.0f;
  tags::TagMultipliers aoe_tag_mul;
  float rage_run_distance = 0.0f;
  float rage_run_speed_multiplier = 0.0f;
};

}  // namespace velmoran::modules::creatures
