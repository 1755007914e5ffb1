/*
 * Moves players in and out of transport seats: a request on the seat the player already occupies
 * gets them out, and one on another seat gets them in if it passes the boarding tests. Riding is
 * recorded on the seat (its occupant), on the player (a driver component) and in the character's
 * state and transport value; get_in sets these together and get_out clears them together. The
 * offset stored on the seat when boarding is handed to exit_point when leaving.
 */
#include "modules/interact/systems/interact_transport.h"

#include <algorithm>
#include <cmath>
#include <variant>

#include "core/gameworld/system_registry.h"
#include "modules/character/cut_off.h"
#include "modules/interact/exit_point.h"
#include "modules/interact/offer.h"
#include "modules/traps/held.h"

namespace velmoran::modules::interact {
namespace {

// The vehicle a seat belongs to; the seat itself when it has no live parent.
ecs::Entity vehicle_of(const ecs::World& world, ecs::Entity seat) {
  const auto* child = world.get<hierarchy::ChildComponent>(seat);
  return child != nullptr && world.is_alive(child->parent) ? child->parent : seat;
}

// A trap holds the player: a rider has no body for the trap to hold, so the
// player would be free of it while seated.
bool held_by_a_trap(const ecs::World& world, ecs::Entity player) {
  const auto* trapped = world.try_fetch<traps::TrappedEntities>();
  return trapped != nullptr && traps::is_held(world, *trapped, player);
}

// Overwrites the occupant and the character's state without testing them, so the caller must have
// run the boarding tests first.
void get_in(ecs::World& world, ecs::Entity player, ecs::Entity seat_entity, transport::TransportSeatComponent& seat,
            character::CharacterComponent& character, Vec2 player_at, Vec2 seat_at) {
  seat.occupant = player;
  // Kept relative to the seat, so it stays meaningful when the seat moves: a player at (5, 2)
  // boarding a seat at (4, 4) stores (1, -2).
  seat.mount_offset = player_at - seat_at;
  if (auto* body = world.get_mut<physics::PhysicsComponent>(player)) {
    body->enabled = false;
    body->rebuild = true;
  }
  world.write<transport::TransportDriverComponent>().insert(player, transport::TransportDriverComponent{});
  // Has to come before the assignment below, while the state still holds the action being cut off.
  character::announce_cut_off_action(world, player, character.state);
  character.state = character::TransportState{character::TransportAction::TransportStay, seat_entity, 0};
  character.transport.set(static_cast<std::uint32_t>(seat.mode));
  world.fetch_mut<ecs::EventChannel<interaction::CharacterMountTransportEvent>>().write(
      {player, vehicle_of(world, seat_entity), direction_between(player_at, seat_at), true});
}

// Reverses what get_in recorded and sets the player down at the exit point, which becomes the
// start of the direction sent with the event.
void get_out(ecs::World& world, ecs::Entity player, ecs::Entity seat_entity, transport::TransportSeatComponent& seat,
             character::CharacterComponent& character, TransformComponent& player_at, Vec2 seat_at) {
  const Vec2 exit = exit_point(world, player, seat_entity, vehicle_of(world, seat_entity), seat_at, seat.mount_offset);
  seat.occupant.reset();
  if (auto* body = world.get_mut<physics::PhysicsComponent>(player)) {
    body->enabled = true;
    body->rebuild = true;
  }
  world.write<transport::TransportDriverComponent>().remove(player);
  character::announce_cut_off_action(world, player, character.state);
  character.state = character::NormalState{};
  character.transport.set(0);
  player_at.position.set(exit);
  player_at.position_changed = true;
  world.fetch_mut<ecs::EventChannel<interaction::CharacterMountTransportEvent>>().write(
      {player, seat_entity, direction_between(exit, seat_at), false});
}

}  // namespace

// Gives the unit vector from one point towards the other. From (0, 0) to (3, 4) the larger part is
// 4, the scaled vector (0.75, 1) has length 1.25, and the result is (0.6, 0.8).
Vec2 direction_between(Vec2 from, Vec2 to) {
  const Vec2 way = to - from;
  // Scaled by its larger part first, so that neither a tiny way (whose
  // square vanishes) nor a huge one (whose square overflows) loses its
  // direction.
  const float larger = std::max(std::fabs(way.x), std::fabs(way.y));
  // Equal points have no direction and would divide by zero, so they give the zero vector, as does
  // a difference that overflowed to infinity.
  if (!(larger > 0.0f) || !std::isfinite(larger)) return Vec2{};
  const Vec2 scaled{way.x / larger, way.y / larger};
  const float length = scaled.length();
  return Vec2{scaled.x / length, scaled.y / length};
}

void InteractTransportSystem::run(ecs::World& world) {
  core::gameworld::timed_run(world, timer_name, [&] {
    requests_.each(world, [&](const interaction::InteractRequestEvent& request) {
      const ecs::Entity player = request.player;
      const ecs::Entity seat_entity = request.target;
      auto* seat = world.get_mut<transport::TransportSeatComponent>(seat_entity);
      auto* character = world.get_mut<character::CharacterComponent>(player);
      const auto* seat_transform = world.get<TransformComponent>(seat_entity);
      auto* player_transform = world.get_mut<TransformComponent>(player);
      if (seat == nullptr || character == nullptr || seat_transform == nullptr || player_transform == nullptr) {
        return;
      }
      const Vec2 seat_at = seat_transform->position.value;
      // Leaving is decided first and skips the boarding tests, which a rider would fail: the seat
      // is taken and the driver component is present.
      if (seat->occupant == player) {
        get_out(world, player, seat_entity, *seat, *character, *player_transform, seat_at);
      } else if (seat_is_free(world, *seat) && world.get<transport::TransportDriverComponent>(player) == nullptr &&
                 !std::holds_alternative<character::TransportState>(character->state) &&
                 !held_by_a_trap(world, player) &&
                 seat_within_reach(world, player, seat_entity, vehicle_of(world, seat_entity),
                                   player_transform->position.value, seat_at)) {
        get_in(world, player, seat_entity, *seat, *character, player_transform->position.value, seat_at);
      }
    });
  });
}

}  // namespace velmoran::modules::interact
