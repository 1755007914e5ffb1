/*
 * Reads the mount events that arrived since its last run and adds a push to each boarded vehicle
 * that has both the push setting and a velocity record.
 */
#include "modules/transport/systems/transport_mount_push.h"

#include "core/gameworld/system_registry.h"

namespace velmoran::modules::transport {

void TransportPushOnMountSystem::run(ecs::World& world) {
  core::gameworld::timed_run(world, timer_name, [&] {
    auto& mounts = world.fetch_mut<Channel>();
    if (!reader_.valid()) reader_ = mounts.register_reader();
    const auto& pushes = world.read<TransportPushOnMountComponent>();
    auto& velocities = world.write<physics::VelocityComponent>();
    for (const interaction::CharacterMountTransportEvent& event : mounts.read(reader_)) {
      if (!event.mounted) continue;
      const TransportPushOnMountComponent* push = pushes.get(event.transport);
      physics::VelocityComponent* velocity = velocities.get_mut(event.transport);
      if (push == nullptr || velocity == nullptr) continue;
      // Added to the pushes already there, so two riders boarding in the same direction with an
      // `impulse` of 5 give 10 together.
      velocity->impulse = velocity->impulse + event.direction * push->impulse;
    }
  });
}

}  // namespace velmoran::modules::transport
