#pragma once
// Creatures of darkness burn by day (`day_damage`): while it is not night and
// no DarkNight event runs, each entity with a DayDamageComponent counts
// `time_left` down by the tick's seconds; when it falls below 0 it is set back
// to `timeout` and the entity loses `damage` times its maximum health, straight
// from its health (what reaches 0 dies through the death chain). At night and
// during DarkNight the countdowns rest.
#include <string_view>

#include "core/ecs/system.h"
#include "core/gameworld/resources.h"
#include "modules/environment/components.h"
#include "modules/gameevents/components.h"
#include "modules/health/components.h"

namespace velmoran::modules::environment {

class DayDamageSystem {
 public:
  static constexpr std::string_view name = "day_damage";
  static constexpr std::string_view timer_name = "DayDamageSystem";
  using Reads = ecs::Types<DayTime, gameevents::EventManager, core::gameworld::Time>;
  using Writes = ecs::Types<DayDamageComponent, health::HealthComponent, core::gameworld::PerfStatistics>;
  // The countdowns live in the components: without one nothing counts.
  using RunsIfAny = ecs::Types<DayDamageComponent>;

  void run(ecs::World& world);
};

}  // namespace velmoran::modules::environment
