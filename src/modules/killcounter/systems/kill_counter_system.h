#pragma once
// Once a second of game time the kill badge goes to the one player entity
// with the most kills, provided it has more than 10; on a tie the entity with
// the lowest index keeps it. Every other entity loses it. Each pass clears
// every badge before it hands the badge out again, so the holder's badge is
// sent again after every pass.
#include <cstdint>
#include <string_view>

#include "core/ecs/system.h"
#include "core/gameworld/resources.h"
#include "modules/progression/components.h"

namespace velmoran::modules::killcounter {

class KillCounterSystemInternal {
 public:
  static constexpr std::string_view name = "kill_counter_system";
  static constexpr std::string_view timer_name = "KillCounterSystemInternal";
  // More kills than this are needed to wear the badge.
  static constexpr std::uint32_t kBadgeAbove = 10;

  using Reads = ecs::Types<core::gameworld::Time>;
  using Writes = ecs::Types<progression::KillCounterComponent, core::gameworld::PerfStatistics>;

  void run(ecs::World& world);

 private:
  // Game seconds between passes; the countdown is set back to it, dropping
  // the overshoot, so passes are at least this far apart.
  double interval_ = 1.0;
  double countdown_ = 1.0;
};

}  // namespace velmoran::modules::killcounter
