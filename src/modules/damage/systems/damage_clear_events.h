#pragma once
// Empties the damage list and the health-loss list late in the tick, after
// every reader has seen them. Both keep their memory for the next tick.
#include <string_view>

#include "core/ecs/system.h"
#include "core/gameworld/resources.h"
#include "modules/damage/damage_event.h"

namespace velmoran::modules::damage {

class DamageClearEventsSystem {
 public:
  static constexpr std::string_view name = "damage_clear_events";
  static constexpr std::string_view timer_name = "DamageClearEventsSystem";
  using Writes = ecs::Types<DamageEvents, HealthLossEvents, core::gameworld::PerfStatistics>;

  void run(ecs::World& world);
};

}  // namespace velmoran::modules::damage
