#include "modules/environment/systems/anchor_system.h"

namespace velmoran::modules::environment {

void AnchorSystem::run(ecs::World& world) {
  // Counted directly rather than through anchor_is_alive: an unused anchor
  // is what this step looks for, not a fault to log.
  ecs::join(world.entities(), world.read<Anchor>()).each([&](ecs::Entity e, const Anchor& anchor) {
    if (!anchor.token || anchor.token.use_count() <= 1) world.delete_entity(e);
  });
}

void AnchorAliveSystem::run(ecs::World& world) {
  const auto& healths = world.read<health::HealthComponent>();
  ecs::join(world.entities(), world.read<AliveAnchor>()).each([&](ecs::Entity e, const AliveAnchor& anchor) {
    if (!world.is_alive(anchor.target)) return;
    const auto* health = healths.get(anchor.target);
    if (health != nullptr && health->health.value <= 0.0f) world.delete_entity(e);
  });
}

}  // namespace velmoran::modules::environment
