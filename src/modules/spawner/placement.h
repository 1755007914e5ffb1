#pragma once
// Where the spawners put what they make: free spots near a point, random
// points in a rectangle, free squares, and the rule that keeps spawns away
// from the players. Every random number comes from the thread's generator
// (utils/random.h), so a seeded test replays the same spots.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>

#include "modules/physics/world.h"
#include "modules/spatial/free_position.h"
#include "modules/tiled/world_borders.h"
#include "modules/transform/vec2.h"

namespace velmoran::modules::spawner {

// The borders as the free-spot tests take them.
spatial::Area borders_area(const tiled::WorldBorders& borders);

// 32 random bits from the thread's generator, for the searches that take a
// random source.
std::uint32_t next_random_u32();

// The centre when is_area_free holds for it (strictly inside `area`, no
// collider over the square of half side `half_side`); else up to `tries`
// random points, each axis centre + (u - 0.5) * 2 * spread with u in [0, 1)
// at 24-bit resolution (x drawn first), the first that passes the same test.
// None when every try fails.
std::optional<Vec2> find_free_spot_near(Vec2 centre, float spread, float half_side, std::size_t tries,
                                        const spatial::Area& area, const physics::PhysicsWorld& physics);

// left + u * width, bottom + v * height, u then v uniform in [0, 1) at 24-bit
// resolution.
Vec2 random_point_in_rect(const spatial::Area& rect);

// No collider overlaps the square of half side `half_side` around the point
// (the borders are not looked at).
bool square_is_free(const physics::PhysicsWorld& physics, Vec2 centre, float half_side);

// The largest distance from the point to any of the players, each distance
// cut toward zero to a whole number (saturating at the 32-bit bounds, 0 for
// no number); 0 without players. A spot passes a spawn's distance rule when
// this is at least the rule's distance: one distant player is enough.
std::int32_t farthest_player_distance(Vec2 point, std::span<const Vec2> players);

}  // namespace velmoran::modules::spawner
