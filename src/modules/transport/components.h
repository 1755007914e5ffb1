#pragma once
// Vehicles and their seats. A vehicle lists its seat offsets and, once its
// spawner made them, the seat entities; each seat is an entity of its own
// that a character occupies. Characters in a seat carry the driver tag.
#include <cstdint>
#include <optional>
#include <vector>

#include "core/ecs/component.h"
#include "core/ecs/entity.h"
#include "modules/transform/replicated_field.h"
#include "modules/transform/vec2.h"

namespace velmoran::modules::transport {

// How a seat holds its occupant. The number is what a seated character
// replicates as its `transport` value.
enum class TransportSeatMode : std::uint8_t {
  // The occupant faces the seat's direction.
  Locked = 1,
  // The occupant keeps its own rotation and may aim freely.
  Free = 2,
  // As Locked; shots from it gain the vehicle's speed.
  ShootForward = 3,
};

// One seat's offset on its vehicle.
struct SeatPosition {
  float x = 0.0f;
  float y = 0.0f;

  friend constexpr bool operator==(const SeatPosition&, const SeatPosition&) = default;
};

// A vehicle's engine, collision and seat settings and its driving state.
// The presets are those every vehicle builder starts from.
struct TransportComponent {
  static constexpr auto ecs_storage = ecs::StorageKind::sparse;

  // The seat entities in the order of `seats`; the first is the driver's.
  // Filled by the vehicle's spawner.
  std::vector<ecs::Entity> seat_entities;
  std::vector<SeatPosition> seats{SeatPosition{}};
  // The last steering and gas input, for the clients' wheels and sounds.
  ReplicatedField<float> steering{0.0f, true, false};
  ReplicatedField<float> gas{0.0f, true, false};
  // The body's velocity as the collision step last saw it.
  Vec2 last_velocity;
  float acceleration = 10.0f;
  float static_side_friction = 0.1f;
  float friction = 0.1f;
  float horizontal_input_modifier = 1.0f;
  float disabled_friction = 0.4f;
  float max_speed_friction = 0.1f;
  float max_speed_backward_k = 0.5f;
  float collision_damage = 10.0f;
  float collision_push = 5.0f;
  float collision_self_damage_coef = 1.0f;
  float snow_friction_coef = 4.0f;
  float snow_speed_coef = 0.9f;
};

// One seat of a vehicle. Free while `occupant` is empty.
struct TransportSeatComponent {
  static constexpr auto ecs_storage = ecs::StorageKind::sparse;

  std::optional<ecs::Entity> occupant{};
  // Where the occupant stood relative to the seat when it got in.
  Vec2 mount_offset{};
  TransportSeatMode mode = TransportSeatMode::Locked;
};

// A vehicle that is shoved away from a rider getting in (the sleigh).
struct TransportPushOnMountComponent {
  static constexpr auto ecs_storage = ecs::StorageKind::sparse;

  float impulse = 0.0f;
};

// Marks a character that sits in a vehicle seat.
struct TransportDriverComponent {
  static constexpr auto ecs_storage = ecs::StorageKind::tag;
};

}  // namespace velmoran::modules::transport
