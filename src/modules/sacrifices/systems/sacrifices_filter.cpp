#include "modules/sacrifices/systems/sacrifices_filter.h"

#include <algorithm>

#include "core/ecs/join.h"
#include "core/gameworld/candidates.h"
#include "core/gameworld/system_registry.h"

namespace velmoran::modules::sacrifices {

void SacrificesDamageFilterSystem::run(ecs::World& world) {
  core::gameworld::timed_run(world, timer_name, [&] {
    held_.clear();
    ecs::join(world.read<SacrificesComponent>()).each([&](const SacrificesComponent& circle) {
      if (circle.target) held_.push_back(*circle.target);
    });
    if (held_.empty()) return;
    auto& events = world.fetch_mut<damage::DamageEvents>().events;
    core::gameworld::retain_in_place(events, [&](const damage::DamageEvent& hit) {
      return std::find(held_.begin(), held_.end(), hit.from) == held_.end();
    });
  });
}

}  // namespace velmoran::modules::sacrifices
