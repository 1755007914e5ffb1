#pragma once
// Where a player getting out of a vehicle seat is put: on free ground beside
// the seat, inside the world borders, never inside a wall or beyond one.
#include "core/ecs/entity.h"
#include "core/ecs/world.h"
#include "modules/transform/vec2.h"

namespace velmoran::modules::interact {

// A body resting against a wall sinks into it by the physics engine's slop;
// the body swept to an exit point is this much thinner, so that a player who
// got in flush against a wall may get out where it stood.
inline constexpr float kExitContactAllowance = 0.05f;

// The exit point of `player` leaving `seat` (at `seat_at`) of `vehicle`,
// having got in from `mount_offset` away from the seat. The candidates, in
// turn: the seat's position plus `mount_offset`, then plus that offset
// turned by a quarter, a half and three quarters of a turn (the vehicle may
// have turned, or parked that side against a wall). The first candidate
// strictly inside the world borders to which the player's body, swept from
// the seat, meets no collider that the body collides with (sensors, the
// player's own body, the seat's and the vehicle's aside) is taken. When no
// candidate is, the seat itself: the player's body comes back where it sat,
// and the physics step pushes it out of the vehicle on the vehicle's side of
// any wall. A world without a physics world or borders tests nothing of it.
Vec2 exit_point(const ecs::World& world, ecs::Entity player, ecs::Entity seat, ecs::Entity vehicle, Vec2 seat_at,
                Vec2 mount_offset);

}  // namespace velmoran::modules::interact
