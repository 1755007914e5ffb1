#pragma once
// Empties the damage list and the health-loss list late in the tick, after
// every reader has seen them. Both keep their memory for the next tick. Also
// drops the pending chance actions of entities that are gone.
#include <string_view>

#include "core/ecs/system.h"
#include "core/gameworld/resources.h"
#include "modules/actions/invocations.h"
#include "modules/damage/damage_event.h"

namespace velmoran::modules::damage {

class DamageClearEventsSystem {
 public:
  static constexpr std::string_view name = "damage_clear_events";
  static constexpr std::string_view timer_name = "DamageClearEventsSystem";
  using Writes = ecs::Types<DamageEvents, HealthLossEvents, actions::ActionInvocations, core::gameworld::PerfStatistics>;

  void run(ecs::World& world);
};

}  // namespace velmoran::modules::damage
