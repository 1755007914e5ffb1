#pragma once
// What the actions of a seated character look up about its seat: the
// vehicle the seat belongs to, how the seat holds its rider, and the speed
// a ShootForward seat lends to what is launched from it.
#include <optional>

#include "core/ecs/entity.h"
#include "core/ecs/world.h"
#include "modules/transport/components.h"

namespace velmoran::modules::character {

// Share of the vehicle's speed that a launch from a ShootForward seat gains,
// in speed and in range.
inline constexpr float kShootForwardSpeedShare = 0.5f;

struct SeatLink {
  // The seat's parent: the vehicle it belongs to.
  ecs::Entity vehicle;
  // Locked for a seat without a TransportSeatComponent.
  transport::TransportSeatMode mode = transport::TransportSeatMode::Locked;
};

// The seat's link to its vehicle, when the seat is alive and has its parent
// link (ChildComponent). Without one the seat or its vehicle is going away:
// the seated actions wait, and the seat step puts the rider on foot.
std::optional<SeatLink> seat_link(const ecs::World& world, ecs::Entity seat);

// The mode of a live seat that has a TransportSeatComponent; none otherwise.
std::optional<transport::TransportSeatMode> seat_mode(const ecs::World& world, ecs::Entity seat);

// What a launch from the seat adds to its speed and range:
// kShootForwardSpeedShare x the length of the vehicle's `last_velocity` from a
// ShootForward seat of a live vehicle with a TransportComponent; 0 from any
// other seat, and for a speed that is no finite number.
float shoot_forward_bonus(const ecs::World& world, const SeatLink& link);

}  // namespace velmoran::modules::character
