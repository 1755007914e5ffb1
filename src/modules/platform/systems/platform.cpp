/*
 * Keeps each rider's platform list in step with proximity events and distance. Started and stopped
 * pairs first add and erase entries. A second pass, over riders with a transform, then drops
 * platforms out of range, so an entry added in this run may be gone by its end.
 */
#include "modules/platform/systems/platform.h"

#include <algorithm>

#include "core/ecs/join.h"
#include "core/gameworld/system_registry.h"

namespace velmoran::modules::platform {

void PlatformSystem::run(ecs::World& world) {
  core::gameworld::timed_run(world, timer_name, [&] {
    auto& riders = world.write<environment::PlatformInstigatorComponent>();
    const auto& platforms = world.read<PlatformComponent>();
    const auto& transforms = world.read<TransformComponent>();

    const auto* physics_world = world.try_fetch<physics::PhysicsWorld>();
    const auto* owners = world.try_fetch<physics::BodyOwnerMap>();
    // Acts only if the first entity is a rider and the second a platform, so each pair can be
    // passed both ways round.
    const auto note = [&](ecs::Entity rider, ecs::Entity platform, bool started) {
      if (!riders.contains(rider) || !platforms.contains(platform)) return;
      auto& list = riders.get_mut(rider)->platforms;
      if (started) {
        list.push_back(platform);
      } else {
        std::erase(list, platform);
      }
    };
    if (physics_world != nullptr && owners != nullptr) {
      for (const physics::EntityContact& contact :
           world.fetch_mut<physics::ProximityPairs>().resolve(*physics_world, *owners)) {
        note(contact.first, contact.second, contact.started);
        note(contact.second, contact.first, contact.started);
      }
    }

    ecs::join(world.entities(), riders, transforms)
        .each([&](ecs::Entity, environment::PlatformInstigatorComponent& rider, const TransformComponent& at) {
          if (rider.platforms.empty()) return;
          const Vec2 centre = at.position.value;
          std::erase_if(rider.platforms, [&](ecs::Entity e) {
            const TransformComponent* there = transforms.get(e);
            // The negated test also drops a platform at a NaN distance, or at exactly
            // kPlatformRange.
            return there == nullptr || !(distance(centre, there->position.value) < kPlatformRange);
          });
        });
  });
}

}  // namespace velmoran::modules::platform
