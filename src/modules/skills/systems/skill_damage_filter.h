#pragma once
// The attacker's damage skills multiply its hits; a building whose owner
// picked building defence takes less from anyone not related to it.
#include <string_view>
#include <vector>

#include "core/argconfig/config.h"
#include "core/ecs/system.h"
#include "core/gameworld/resources.h"
#include "modules/damage/damage_event.h"
#include "modules/damage/relation.h"
#include "modules/hierarchy/components.h"
#include "modules/id/entity_table.h"
#include "modules/progression/components.h"
#include "modules/tags/tags.h"
#include "modules/teams/components.h"
#include "modules/transport/components.h"

namespace velmoran::modules::skills {

inline constexpr progression::Skill kDamage5Skill = 6;
inline constexpr progression::Skill kDamage10Skill = 7;
inline constexpr progression::Skill kBuildingDefenseSkill = 21;

class SkillDamageFilterSystem {
 public:
  static constexpr std::string_view name = "skill_damage_filter";
  static constexpr std::string_view timer_name = "SkillDamageFilterSystem";
  using Reads = ecs::Types<progression::SkillTreeComponent, hierarchy::ChildComponent, tags::Tags, id::EntityTable,
                           teams::TeamManager, transport::TransportComponent, transport::TransportSeatComponent>;
  using Writes = ecs::Types<damage::DamageEvents, core::gameworld::PerfStatistics>;
  // Both scalings need a skill tree: the attacker's or the building owner's.
  using RunsIfAny = ecs::Types<progression::SkillTreeComponent>;

  // "skills.damage5.damage_mul", "skills.damage10.damage_mul",
  // "skills.building_defense.damage_mul".
  explicit SkillDamageFilterSystem(const Config& config);

  void run(ecs::World& world);

 private:
  float damage5_ = 0.0f;
  float damage10_ = 0.0f;
  float building_defense_ = 0.0f;
  damage::RelationMemo memo_;
  std::vector<damage::DamageEvent> pending_;  // never filled
};

}  // namespace velmoran::modules::skills
