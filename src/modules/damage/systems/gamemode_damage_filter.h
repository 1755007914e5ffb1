#pragma once
// The last damage filter. In the "trade" game mode nobody may hurt anybody:
// only hits on the attacker's own children and hits on living traps stand.
// Every other game mode leaves the damage list alone.
#include <string_view>

#include "core/ecs/system.h"
#include "core/gameworld/resources.h"
#include "modules/damage/damage_event.h"
#include "modules/gamemode/components.h"
#include "modules/hierarchy/components.h"
#include "modules/id/entity_table.h"
#include "modules/teams/components.h"
#include "modules/traps/components.h"

namespace velmoran::modules::damage {

class GameModeDamageFilterSystem {
 public:
  static constexpr std::string_view name = "gamemode_damage_filter";
  static constexpr std::string_view timer_name = "GameModeDamageFilterSystem";
  using Reads = ecs::Types<gamemode::GameModeResource, traps::TrapComponent, hierarchy::ChildComponent, id::EntityTable,
                           teams::TeamManager>;
  using Writes = ecs::Types<DamageEvents, core::gameworld::PerfStatistics>;

  void run(ecs::World& world);
};

}  // namespace velmoran::modules::damage
