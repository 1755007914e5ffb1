#include "modules/aoe/systems/aoe_system.h"

#include <algorithm>

#include "core/ecs/join.h"
#include "core/gameworld/system_registry.h"

namespace velmoran::modules::aoe {

void AOESystem::run(ecs::World& world) {
  core::gameworld::timed_run(world, timer_name, [&] {
    const double delta = world.fetch<core::gameworld::Time>().delta;
    const auto& transforms = world.read<TransformComponent>();
    const auto* hash = world.try_fetch<spatial::SpatialHash>();
    auto& invocations = world.fetch_mut<actions::ActionInvocations>();
    ecs::join(world.entities(), world.write<actions::AOEEmitter>(), transforms)
        .each([&](ecs::Entity emitter, actions::AOEEmitter& aoe, const TransformComponent& transform) {
          // The period is 0 or more: the settings check refuses anything else.
          aoe.time_left = std::clamp(aoe.time_left - delta, 0.0, aoe.timeout);
          if (aoe.time_left > 0.0) return;
          aoe.time_left = aoe.timeout;
          if (hash == nullptr) return;

          const Vec2 centre = transform.position.value;
          nearby_.clear();
          hash->query_into(centre, aoe.radius, nearby_);
          actions::ActionTargetEntities targets;
          for (const ecs::Entity other : nearby_) {
            if (other == emitter) continue;
            const TransformComponent* at = transforms.get(other);  // also null for a dead entity
            if (at == nullptr || !(distance(at->position.value, centre) < aoe.radius)) continue;
            targets.entities.push_back(other);
          }
          if (targets.entities.empty()) return;
          invocations.queue_if_absent(emitter, aoe.action, aoe.args, std::move(targets));
        });
  });
}

}  // namespace velmoran::modules::aoe
