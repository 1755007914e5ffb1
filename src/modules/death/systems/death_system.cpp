#include "modules/death/systems/death_system.h"

#include "core/gameworld/system_registry.h"

namespace velmoran::modules::death {

void DeathSystem::setup(ecs::World& world) {
  if (!deaths_) deaths_ = world.fetch_mut<ecs::EventChannel<DeathEvent>>().register_reader();
}

void DeathSystem::run(ecs::World& world) {
  core::gameworld::timed_run(world, timer_name, [&] {
    if (!deaths_) setup(world);
    for (const DeathEvent& death : world.fetch<ecs::EventChannel<DeathEvent>>().read(*deaths_)) {
      const ecs::Entity dead = death.entity;
      if (!death.recovers) {
        if (world.is_alive(dead) && world.has<network::NetworkComponent>(dead)) continue;
        if (world.is_alive(dead)) world.delete_entity(dead);
        continue;
      }
      // A cleared flag alone leaves the built body in the physics world: the
      // rebuild is what takes it out, so the remains no longer collide.
      if (auto* body = world.get_mut<physics::PhysicsComponent>(dead)) {
        body->enabled = false;
        body->rebuild = true;
      }
      if (auto* replication = world.get_mut<replication::ReplicationControllerComponent>(dead)) {
        replication->mode = replication::ReplicationMode::Noone;
      }
      (void)world.write<minimap::StaticMinimapComponent>().remove(dead);
    }
  });
}

}  // namespace velmoran::modules::death
