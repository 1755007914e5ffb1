/*
 * Repairs broken links between seats and riders first, then moves the remaining occupants to their
 * seats. A link has two ends, the seat's `occupant` and the rider's TransportState, and each of
 * the first two passes clears the end whose partner is gone. Both tests use `has_place`, which
 * asks for a living entity with a transform.
 */
#include "modules/transport/systems/transport_seat.h"

#include <algorithm>
#include <utility>
#include <variant>

#include "core/ecs/join.h"
#include "core/gameworld/system_registry.h"
#include "modules/character/cut_off.h"

namespace velmoran::modules::transport {

float health_after_losing_vehicle(float health, float max_health) {
  float left = std::min(max_health, health - 0.5f * max_health);
  // With a maximum of 100, health 80 leaves 30, health 55 would leave 5 and is raised to 10, and
  // health 200 is cut to 100.
  if (left / max_health < 0.1f) left = 0.1f * max_health;
  return left;
}

void TransportSeatSystem::run(ecs::World& world) {
  core::gameworld::timed_run(world, timer_name, [&] {
    const ecs::Entities& entities = world.entities();
    auto& seats = world.write<TransportSeatComponent>();
    auto& transforms = world.write<TransformComponent>();
    const auto has_place = [&](ecs::Entity e) { return world.is_alive(e) && transforms.contains(e); };

    // 1. Seats of vanished occupants.
    ecs::join(seats).each([&](TransportSeatComponent& seat) {
      if (seat.occupant && !has_place(*seat.occupant)) seat.occupant.reset();
    });

    // 2. Riders of vanished seats.
    auto& healths = world.write<health::HealthComponent>();
    ecs::join(entities, world.write<character::CharacterComponent>(), world.read<TransportDriverComponent>(),
              world.write<physics::PhysicsComponent>())
        .each([&](ecs::Entity rider, character::CharacterComponent& character, const TransportDriverComponent&,
                  physics::PhysicsComponent& body) {
          const auto* seated = std::get_if<character::TransportState>(&character.state);
          if (seated == nullptr || has_place(seated->seat)) return;
          // Must come before the state is replaced, since it is given the state the rider is being
          // taken out of.
          character::announce_cut_off_action(world, rider, character.state);
          character.transport.set(0);
          character.state = character::NormalState{};
          body.enabled = true;
          body.rebuild = true;
          // The removal is deferred because this join is walking the tag's storage. The state is
          // already normal, so the rider would not be handled twice.
          world.lazy().remove<TransportDriverComponent>(rider);
          if (auto* health = healths.get_mut(rider)) {
            health->health.set(health_after_losing_vehicle(health->health.value, health->max_health.value));
          }
        });

    // 3. Occupants follow their seats.
    ecs::join(entities, std::as_const(seats)).each([&](ecs::Entity seat_entity, const TransportSeatComponent& seat) {
      if (!seat.occupant) return;
      const TransformComponent* at = transforms.get(seat_entity);
      if (at == nullptr || !has_place(*seat.occupant)) return;
      // Position and rotation are copied out before `get_mut` is called on the same storage, so
      // nothing is read through `at` afterwards.
      const Vec2 position = at->position.value;
      const float rotation = at->rotation.value;
      // The dereference relies on `has_place` having just confirmed the transform.
      TransformComponent& occupant = *transforms.get_mut(*seat.occupant);
      occupant.position.set(position);
      occupant.position_changed = true;
      if (seat.mode != TransportSeatMode::Free) occupant.rotation.set(rotation + kSeatFacing);
    });
  });
}

}  // namespace velmoran::modules::transport
