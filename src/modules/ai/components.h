#pragma once
// The records of creatures that think: the behaviour tree with its running
// state, what the mob actions remember between ticks together with the kind's
// behaviour tuning, and the target search's settings and findings.
#include <cstdint>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

#include "core/behavior_tree/tree.h"
#include "core/behavior_tree/update.h"
#include "core/ecs/component.h"
#include "core/ecs/entity.h"
#include "entities/kinds.h"
#include "modules/inventory/item_kinds.h"
#include "modules/tags/components.h"
#include "modules/transform/vec2.h"

namespace velmoran::modules::inventory {
struct ItemAction;
}

namespace velmoran::modules::ai {

// A mob's behaviour tree, shared by every mob of its kind (absent: the mob
// never acts), and the evaluation state of its current pass.
struct BehaviorComponent {
  static constexpr auto ecs_storage = ecs::StorageKind::sparse;

  std::shared_ptr<const core::behavior_tree::BehaviorTree> tree;
  core::behavior_tree::BehaviorState state;
};

// The mob leaf actions' memory and the kind's behaviour tuning (the
// "<prefix>.behavior.*" keys, read by read_behavior_component).
struct BehaviorDataComponent {
  static constexpr auto ecs_storage = ecs::StorageKind::sparse;

  // The action record of `weapon` in the items database, looked up by the
  // attack preparation and announcement; the database never changes, so the
  // other attack leaves read it through this without a lookup. Absent until
  // the first of them.
  const inventory::ItemAction* weapon_action = nullptr;
  // Damage factors by target tag of the area blow.
  tags::TagMultipliers aoe_tag_mul;

  double free_state_timeout_max = 0.0;       // upper bound of the random wander pause
  double free_state_move_timeout_max = 0.0;  // time allowed to reach a wander point
  // Countdown before a hopeless chase is given up; starts at its period.
  double break_attack_timer = 0.0;
  double break_attack_timeout_max = 0.0;
  // How long a target must have been held, and the mob left unhurt, before
  // the break countdown runs.
  double break_attack_timeout_threshold = 0.0;

  double free_wait_timer = 0.0;
  double free_move_timer = 0.0;
  double attack_pre_timer = 0.0;
  double attack_post_timer = 0.0;
  double halt_timer = 0.0;  // nothing sets it: after its first expiry the halt ends at once
  double free_position_timer = 0.0;

  std::optional<Vec2> move_point;     // wander target
  std::optional<Vec2> flee_point;     // flight target
  std::optional<Vec2> rage_point;     // charge target
  std::optional<Vec2> free_position;  // free spot for the path walk

  float free_state_point_choose_distance = 0.0f;  // wander square, free-spot search radius
  float free_state_home_radius = 0.0f;            // beyond it the mob walks home
  float scary_distance = 0.0f;                    // flight distance
  float aoe_radius = 0.0f;
  float aoe_push = 0.0f;
  float rage_run_distance = 0.0f;
  float rage_run_speed_multiplier = 0.0f;
  float rage_last_distance = 0.0f;
  float rage_stuck_time = 0.0f;

  inventory::ItemType weapon = inventory::kNoItem;
  // A melee blow hurts everything it hits, not only the target.
  bool allow_attack_many = false;
  // Keep facing the target during the wind-up.
  bool always_look_on_target = false;
};

// {tag value, priority}: a threat's priority is that of the first entry whose
// tag it carries, 0 when none matches.
using TargetPriority = std::pair<std::uint8_t, std::int32_t>;

// Whom an AI entity attacks, fears and ignores, how far it sees, and what the
// target search found for it.
struct TargetSearchComponent {
  static constexpr auto ecs_storage = ecs::StorageKind::sparse;

  std::vector<TargetPriority> priorities;
  std::vector<entities::EntityType> agressive;  // kinds it attacks
  std::vector<entities::EntityType> scary;      // kinds it fears; empty turns the scary search off
  std::vector<tags::Tag> agressive_tags;
  std::vector<tags::Tag> scary_tags;
  // Exempt from being attacked or kept as hostile.
  std::vector<tags::Tag> ignore_tags;
  std::vector<entities::EntityType> ignore;
  // Entities that hurt it, hurt its parent or were hurt by its parent: newest
  // first, no duplicates.
  std::vector<ecs::Entity> hostiles;
  // Either nothing or an entity that passed the search's rules when set; it
  // may have died since, so readers check.
  std::optional<ecs::Entity> target;
  std::optional<ecs::Entity> scary_target;
  double search_timer = 0.0;  // seconds until the next normal search
  double scary_timer = 0.0;   // seconds until the next scary area query
  // Time total at which `target` last changed.
  double target_changed_at = 0.0;
  float vision_radius_low = 0.0f;   // radius of the area searches
  float vision_radius_high = 0.0f;  // within it hostiles and the threat are kept
};

}  // namespace velmoran::modules::ai
