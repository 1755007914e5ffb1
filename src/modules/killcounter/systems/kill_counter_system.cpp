#include "modules/killcounter/systems/kill_counter_system.h"

#include "core/ecs/join.h"
#include "core/gameworld/system_registry.h"

namespace velmoran::modules::killcounter {

void KillCounterSystemInternal::run(ecs::World& world) {
  countdown_ -= world.fetch<core::gameworld::Time>().delta;
  // Between passes nothing is done, and no time is recorded.
  if (countdown_ >= 0.0) return;
  countdown_ = interval_;
  core::gameworld::timed_run(world, timer_name, [&] {
    std::uint32_t best = 0;
    progression::KillCounterComponent* leader = nullptr;
    ecs::join(world.entities(), world.write<progression::KillCounterComponent>())
        .each([&](ecs::Entity, progression::KillCounterComponent& counter) {
          if (counter.kill_badge.value) counter.kill_badge.set(false);
          if (counter.kills > kBadgeAbove && counter.kills > best) {
            leader = &counter;
            best = counter.kills;
          }
        });
    if (leader != nullptr) leader->kill_badge.set(true);
  });
}

}  // namespace velmoran::modules::killcounter
