#pragma once
// `consumers`: every station that holds fuel counts its `time_left` down by
// the tick's delta; once it drops below 0 the countdown starts over from the
// full `consume_timeout` (the overshoot is dropped) and `consume_speed` items
// burn, never below 0, with `progress` following. An empty station's clock
// stands still. A timeout of 0 or less burns in every tick.
#include <cstdint>
#include <string_view>

#include "core/ecs/system.h"
#include "core/gameworld/resources.h"
#include "modules/consumer/components.h"

namespace velmoran::modules::consumer {

// The fuel left after burning `burnt` of `count`: not below 0, held to the
// 32-bit range (a negative `burnt` adds fuel), computed without overflow.
std::int32_t fuel_after(std::int32_t count, std::int32_t burnt);

class ConsumerSystem {
 public:
  static constexpr std::string_view name = "consumers";
  static constexpr std::string_view timer_name = "ConsumerSystem";
  using Reads = ecs::Types<core::gameworld::Time>;
  using Writes = ecs::Types<ConsumerComponent, core::gameworld::PerfStatistics>;
  using RunsIfAny = ecs::Types<ConsumerComponent>;

  void run(ecs::World& world);
};

}  // namespace velmoran::modules::consumer
