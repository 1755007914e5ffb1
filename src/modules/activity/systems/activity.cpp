#include "modules/activity/systems/activity.h"

#include "core/ecs/join.h"
#include "core/gameworld/system_registry.h"

namespace velmoran::modules::activity {

void ActivitySystem::run(ecs::World& world) {
  core::gameworld::timed_run(world, timer_name, [&] {
    if (check_timer_ > 0.0) {
      check_timer_ -= world.fetch<core::gameworld::Time>().delta;
      return;
    }
    check_timer_ = check_interval_;
    ecs::join(world.entities(), world.write<ActivityComponent>(), world.read<TransformComponent>())
        .each([&](ecs::Entity, ActivityComponent& activity, const TransformComponent& transform) {
          const Vec2 at = transform.position.value;
          if (distance(at, activity.last_position) > kMoveDistance) {
            activity.last_position = at;
            activity.idle_time = 0.0;
          } else {
            activity.idle_time += check_interval_;
          }
        });
  });
}

}  // namespace velmoran::modules::activity
