#pragma once
// `producers`: every producer that is not full counts its `time_left` down by
// the tick's delta; once it drops below 0 (0 itself is not yet due) the
// period is added back, the overshoot carried into the next period, and
// `produce_speed` items (times `monument_speed_modifier` while a monument
// powers the producer) are stored, up to `item_count_max`. At most one step
// per producer and tick, however long the tick. A full producer's clock
// stands still. A period of 0 or less produces in every tick.
#include <cstdint>
#include <string_view>

#include "core/ecs/system.h"
#include "core/gameworld/resources.h"
#include "modules/producer/components.h"

namespace velmoran::modules::producer {

// `speed` × `factor` in 32-bit floats, as a whole number of items: truncated
// towards zero, held to the 32-bit range, 0 for NaN.
std::int32_t produced_amount(std::int32_t speed, float factor);

// The store after adding `amount` to `count`: at most `capacity`, never
// below 0, computed without overflow.
std::int32_t stored_after(std::int32_t count, std::int32_t amount, std::int32_t capacity);

class ProducerSystem {
 public:
  static constexpr std::string_view name = "producers";
  static constexpr std::string_view timer_name = "ProducerSystem";
  using Reads = ecs::Types<core::gameworld::Time, MonumentPoweredEntities>;
  using Writes = ecs::Types<ProducerComponent, core::gameworld::PerfStatistics>;
  using RunsIfAny = ecs::Types<ProducerComponent>;

  void run(ecs::World& world);
};

}  // namespace velmoran::modules::producer
