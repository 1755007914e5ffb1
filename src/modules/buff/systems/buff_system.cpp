#include "modules/buff/systems/buff_system.h"

#include <cmath>

#include "core/argconfig/settings_reader.h"
#include "core/ecs/join.h"
#include "core/gameworld/system_registry.h"

namespace velmoran::modules::buff {

BuffSystem::BuffSystem(const Config& config) {
  // The record {countdown, period}, both from one key; 0 (with a start-up
  // warning) when the key is missing or no number.
  const double period = settings::tuning_f64(config, "buff.timeout");
  // A period of 0 or less (or a missing key) would take steps of no time and
  // make every buff permanent; such a server runs buffs down by the tick's
  // own delta instead.
  by_period_ = std::isfinite(period) && period > 0.0;
  if (by_period_) countdown_ = CountdownPair{period, period};
}

void BuffSystem::run(ecs::World& world) {
  core::gameworld::timed_run(world, timer_name, [&] {
    const double delta = world.fetch<core::gameworld::Time>().delta;
    double elapsed = delta;
    if (by_period_) {
      if (!countdown_.tick(delta)) return;
      elapsed = countdown_.period;
    }
    if (!std::isfinite(elapsed) || elapsed <= 0.0) return;
    ecs::join(world.write<BuffComponent>()).each([&](BuffComponent& buffs) { tick_buffs(buffs, elapsed); });
  });
}

}  // namespace velmoran::modules::buff
