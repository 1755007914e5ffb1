/*
 * Burns fuel in the stations once per run: the tick's delta drives each station's countdown, and a
 * burn lowers the item count and then refreshes the replicated fill level.
 */
#include "modules/consumer/systems/consumers.h"

#include <algorithm>
#include <limits>

#include "core/deserializeable/countdown.h"
#include "core/gameworld/system_registry.h"

namespace velmoran::modules::consumer {

std::int32_t fuel_after(std::int32_t count, std::int32_t burnt) {
  // Widened to 64 bits before subtracting: burning 5 of 3 gives -2, clamped to 0, and a `burnt` of
  // -1 on the largest 32-bit count stays at that maximum.
  const std::int64_t left = static_cast<std::int64_t>(count) - burnt;
  return static_cast<std::int32_t>(
      std::clamp<std::int64_t>(left, 0, std::numeric_limits<std::int32_t>::max()));
}

void ConsumerSystem::run(ecs::World& world) {
  core::gameworld::timed_run(world, timer_name, [&] {
    const double delta = world.fetch<core::gameworld::Time>().delta;
    ecs::join(world.entities(), world.write<ConsumerComponent>())
        .each([&](ecs::Entity, ConsumerComponent& station) {
          if (station.item_count <= 0) return;
          CountdownPair clock{station.time_left, station.consume_timeout};
          const bool due = clock.tick(delta);
          // Stored before the early return, so that ticks without a burn keep their elapsed time
          // too.
          station.time_left = clock.countdown;
          if (!due) return;
          station.item_count = fuel_after(station.item_count, station.consume_speed);
          update_progress(station);
        });
  });
}

}  // namespace velmoran::modules::consumer
