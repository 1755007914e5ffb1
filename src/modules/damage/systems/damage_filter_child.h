#pragma once
// The first damage filter: an attacker whose hits of this tick reached both a
// related and an unrelated damageable entity does not hurt its own children
// with them (a player swinging through its own wall at an enemy). When all
// its hits were on related entities, such as only its own children, they
// stand.
#include <string_view>

#include "core/ecs/entity.h"
#include "core/ecs/system.h"
#include "core/gameworld/resources.h"
#include "modules/damage/components.h"
#include "modules/damage/damage_event.h"
#include "modules/damage/relation.h"
#include "modules/damage/systems/entity_marks.h"
#include "modules/hierarchy/components.h"
#include "modules/id/entity_table.h"
#include "modules/teams/components.h"

namespace velmoran::modules::damage {

class DamageChildFilterSystem {
 public:
  static constexpr std::string_view name = "damage_filter_child";
  static constexpr std::string_view timer_name = "DamageChildFilterSystem";
  using Reads = ecs::Types<DamageReceiverComponent, hierarchy::ChildComponent, id::EntityTable, teams::TeamManager>;
  using Writes = ecs::Types<DamageEvents, core::gameworld::PerfStatistics>;
  // Only hits on an attacker's own children are ever taken out.
  using RunsIfAny = ecs::Types<hierarchy::ChildComponent>;

  void run(ecs::World& world);

 private:
  // The attackers of the run that hit a related and an unrelated receiver;
  // kept between runs so that their memory is reused, emptied every run.
  EntityMarks attackers_;
  RelationMemo memo_;
};

}  // namespace velmoran::modules::damage
