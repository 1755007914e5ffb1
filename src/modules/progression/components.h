#pragma once
// A player's progression records: its skill tree, the weapon hits it took
// recently (for its statistics) and its kills.
#include <algorithm>
#include <cstdint>
#include <vector>

#include "core/ecs/component.h"
#include "core/ecs/entity.h"
#include "modules/inventory/item_kinds.h"
#include "modules/transform/replicated_field.h"

namespace velmoran::modules::progression {

// A skill by its number (1 "speed5", 2 "speed10", 3 "stamina", ...); 0 is no skill.
using Skill = std::uint8_t;

// The skills by number, as the wire carries them; skill_names.h has their
// settings names.
struct SkillKind {
  enum : Skill {
    speed5 = 1,
    speed10 = 2,
    stamina = 3,
    coins50 = 4,
    coins100 = 5,
    damage5 = 6,
    damage10 = 7,
    lowheat = 8,
    lowcold = 9,
    lowradiation = 10,
    health15 = 11,
    health30 = 12,
    murdereritem = 13,
    fastbuild = 14,
    experience = 15,
    hiddenonmap = 16,
    notransportdamage = 17,
    nocollisiondamage = 18,
    maneuverability = 19,
    autoguidedbullets = 20,
    buildingdefense = 21,
    score = 22,
    fasttraps = 23,
  };
};
inline constexpr Skill kLastSkill = SkillKind::fasttraps;

// The skill tree; fields named as the message that carries them to the player.
struct SkillTreeComponent {
  static constexpr auto ecs_storage = ecs::StorageKind::sparse;

  // Skills picked so far, in order.
  std::vector<Skill> selected_skills;
  // Number of choices made.
  ReplicatedField<std::int32_t> current_level{0, true, false};
  // Experience collected towards the next choice, and needed for it.
  ReplicatedField<std::int32_t> current_exp{0, true, false};
  ReplicatedField<std::int32_t> target_exp{0, true, false};
  // The two skills offered for the next choice.
  Skill left_skill = 0;
  Skill right_skill = 0;
  // 0 new, 1 choosing (the offer is open), 2 collecting experience, 3 tree completed.
  std::uint8_t state = 0;
  // One change flag for the offer and the state.
  bool offer_dirty = false;
};

// The one test of whether a skill was picked; no tree (null) has no skill.
inline bool has_skill(const SkillTreeComponent& tree, Skill skill) {
  return std::find(tree.selected_skills.begin(), tree.selected_skills.end(), skill) != tree.selected_skills.end();
}
inline bool has_skill(const SkillTreeComponent* tree, Skill skill) { return tree != nullptr && has_skill(*tree, skill); }

// A weapon hit the player took, kept until it expires.
struct RecentHit {
  // Time total seconds after which the hit is forgotten.
  double expires_at = 0.0;
  inventory::ItemType item = inventory::kNoItem;
  inventory::ItemType second_item = inventory::kNoItem;
  float damage = 0.0f;
};

// Present on a player whose statistics are kept.
struct StatisticsCollectorComponent {
  static constexpr auto ecs_storage = ecs::StorageKind::sparse;

  std::vector<RecentHit> recent_hits;
};

// Players killed by this player entity, and whether it holds the kill badge.
struct KillCounterComponent {
  static constexpr auto ecs_storage = ecs::StorageKind::sparse;

  std::uint32_t kills = 0;
  ReplicatedField<bool> kill_badge;
};

// Quest progress of an entity, for the quest step. What `count`, `tag`, `a`
// and `b` mean depends on `kind`.
struct QuestEvent {
  ecs::Entity entity;
  std::uint32_t count = 0;
  std::uint8_t kind = 0;
  std::uint8_t tag = 0;
  std::uint16_t a = 0;
  std::uint16_t b = 0;
};

// The quest kind that reports how many items of kind `a` the entity now holds
// in its grid (`count`).
inline constexpr std::uint8_t kQuestItemCount = 8;
// The quest kind that reports a completed skill tree (`count` 1).
inline constexpr std::uint8_t kQuestSkillTreeCompleted = 11;

}  // namespace velmoran::modules::progression
