#pragma once
// The attacker's level bonus: a hit from an entity with experience is scaled
// by (1 + its damage bonus) and its power amount by (1 + its power bonus).
// Lives with the skill filter: both scale a hit by what the attacker earned.
#include <string_view>
#include <vector>

#include "core/ecs/system.h"
#include "core/gameworld/resources.h"
#include "modules/damage/damage_event.h"
#include "modules/experience/components.h"

namespace velmoran::modules::skills {

class ExperienceDamageFilterSystem {
 public:
  static constexpr std::string_view name = "experience_damage_filter";
  static constexpr std::string_view timer_name = "ExperienceDamageFilterSystem";
  using Reads = ecs::Types<experience::ExperienceComponent>;
  using Writes = ecs::Types<damage::DamageEvents, core::gameworld::PerfStatistics>;
  using RunsIfAny = ecs::Types<experience::ExperienceComponent>;

  void run(ecs::World& world);

 private:
  std::vector<damage::DamageEvent> pending_;  // never filled: the filter makes no hits
};

}  // namespace velmoran::modules::skills
