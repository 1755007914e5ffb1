/*
 * Answers questions about a seat by reading the world's components, and changes nothing. A caller
 * first gets the link from `seat_link` and then passes it to `shoot_forward_bonus`, which looks up
 * the vehicle afresh.
 */
#include "modules/character/seat_link.h"

#include <cmath>

#include "modules/hierarchy/components.h"

namespace velmoran::modules::character {
namespace {

// A component type the world has no storage for reads as absent, just like an entity without the
// component, so callers need only one null check.
template <class T>
const T* component_of(const ecs::World& world, ecs::Entity e) {
  return world.has_storage<T>() ? world.read<T>().get(e) : nullptr;
}

}  // namespace

std::optional<SeatLink> seat_link(const ecs::World& world, ecs::Entity seat) {
  if (!world.is_alive(seat)) return std::nullopt;
  const auto* child = component_of<hierarchy::ChildComponent>(world, seat);
  if (child == nullptr) return std::nullopt;
  SeatLink link{.vehicle = child->parent};
  if (const auto* held = component_of<transport::TransportSeatComponent>(world, seat)) link.mode = held->mode;
  return link;
}

std::optional<transport::TransportSeatMode> seat_mode(const ecs::World& world, ecs::Entity seat) {
  if (!world.is_alive(seat)) return std::nullopt;
  const auto* held = component_of<transport::TransportSeatComponent>(world, seat);
  if (held == nullptr) return std::nullopt;
  return held->mode;
}

float shoot_forward_bonus(const ecs::World& world, const SeatLink& link) {
  // Checked again because the link is a copy, and the vehicle may have gone since it was taken.
  if (link.mode != transport::TransportSeatMode::ShootForward || !world.is_alive(link.vehicle)) return 0.0f;
  const auto* vehicle = component_of<transport::TransportComponent>(world, link.vehicle);
  if (vehicle == nullptr) return 0.0f;
  // A vehicle velocity of length 5 gives a bonus of 2.5.
  const float bonus = kShootForwardSpeedShare * vehicle->last_velocity.length();
  return std::isfinite(bonus) ? bonus : 0.0f;
}

}  // namespace velmoran::modules::character
