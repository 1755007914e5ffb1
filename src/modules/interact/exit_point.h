#pragma once
// How a player passes between the ground and a vehicle seat: it gets in only
// with no wall between it and the seat, and getting out puts it on free
// ground beside the seat, inside the world borders, never inside a wall or
// beyond one. Together they keep a seat from being a way through a wall.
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

// Whether `player` at `player_at` may reach the seat at `seat_at`: no static
// collider (a map wall, a built wall, a station) lies on the straight line
// between them, the seat's and the vehicle's own aside. Moving bodies do not
// count: a creature or another player in between only stands there for a
// moment. A world without a physics world tests nothing.
bool seat_within_reach(const ecs::World& world, ecs::Entity player, ecs::Entity seat, ecs::Entity vehicle,
                       Vec2 player_at, Vec2 seat_at);

}  // namespace velmoran::modules::interact
