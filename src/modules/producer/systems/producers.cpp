/*
 * Runs each producer's clock and adds items to its store when the clock runs out. produced_amount
 * turns speed and factor into whole items, and stored_after then fits them into the store.
 */
#include "modules/producer/systems/producers.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "core/gameworld/system_registry.h"

namespace velmoran::modules::producer {

// A speed of 3 at a factor of 1.5 makes 4.5, which becomes 4. The range is tested before the cast,
// which is undefined for a float that does not fit.
std::int32_t produced_amount(std::int32_t speed, float factor) {
  const float amount = static_cast<float>(speed) * factor;
  if (std::isnan(amount)) return 0;
  // 2^31 is exactly a float; every float below it and above -2^31 fits.
  if (amount >= 2147483648.0f) return std::numeric_limits<std::int32_t>::max();
  if (amount <= -2147483648.0f) return std::numeric_limits<std::int32_t>::min();
  return static_cast<std::int32_t>(amount);
}

std::int32_t stored_after(std::int32_t count, std::int32_t amount, std::int32_t capacity) {
  std::int64_t stored = static_cast<std::int64_t>(count) + amount;
  // The floor of 0 is applied after the capacity, so even a negative capacity gives 0.
  stored = std::min<std::int64_t>(stored, capacity);
  return static_cast<std::int32_t>(std::max<std::int64_t>(stored, 0));
}

void ProducerSystem::run(ecs::World& world) {
  core::gameworld::timed_run(world, timer_name, [&] {
    const double delta = world.fetch<core::gameworld::Time>().delta;
    const auto& powered = world.fetch<MonumentPoweredEntities>();
    ecs::join(world.entities(), world.write<ProducerComponent>())
        .each([&](ecs::Entity entity, ProducerComponent& producer) {
          // A capacity of 0 counts as full at 0 items, so the clock does not start.
          if (producer.item_count.value == producer.item_count_max.value) return;
          producer.time_left -= delta;
          // Not yet below 0 (or no number): not due.
          if (!(producer.time_left < 0.0)) return;
          // With 0.2 left, a delta of 0.5 and a period of 10, the clock goes to -0.3 and then to
          // 9.7.
          producer.time_left =
              producer.produce_timeout > 0.0 ? producer.time_left + producer.produce_timeout : producer.produce_timeout;
          const float factor = powered.powers(entity) ? producer.monument_speed_modifier : 1.0f;
          const std::int32_t amount = produced_amount(producer.produce_speed, factor);
          producer.item_count.set(stored_after(producer.item_count.value, amount, producer.item_count_max.value));
        });
  });
}

}  // namespace velmoran::modules::producer
