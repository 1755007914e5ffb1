#pragma once
// `activity`: once a second of tick time, for every entity with an
// ActivityComponent and a transform, a move of more than 5.0 world units from
// the last recorded position records the new position and zeroes the idle
// time; otherwise the idle time grows by the check interval (a move of
// exactly 5.0 counts as none). The check runs on the first tick after the
// countdown has reached 0 or less; that tick does not count down.
#include <string_view>

#include "core/argconfig/config.h"
#include "core/ecs/system.h"
#include "core/ecs/world.h"
#include "core/gameworld/resources.h"
#include "modules/activity/components.h"
#include "modules/transform/components.h"

namespace velmoran::modules::activity {

// Farther than this from the last recorded position counts as a move.
inline constexpr float kMoveDistance = 5.0f;

class ActivitySystem {
 public:
  static constexpr std::string_view name = "activity";
  static constexpr std::string_view timer_name = "ActivitySystem";
  using Reads = ecs::Types<core::gameworld::Time, TransformComponent>;
  using Writes = ecs::Types<ActivityComponent, core::gameworld::PerfStatistics>;

  ActivitySystem() = default;
  explicit ActivitySystem(const Config&) {}

  void run(ecs::World& world);

 private:
  double check_timer_ = 1.0;
  double check_interval_ = 1.0;
};

}  // namespace velmoran::modules::activity
