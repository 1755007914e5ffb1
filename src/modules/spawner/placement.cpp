/*
 * Geometry helpers for choosing where a spawned entity goes: random points, tests for free squares
 * and distances to players. The spot search and the rectangle draw share one source of random
 * fractions, and the physics world is only read.
 */
#include "modules/spawner/placement.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <vector>

#include "utils/random.h"

namespace velmoran::modules::spawner {
namespace {

float unit_draw() { return static_cast<float>(random::uniform_draw()); }

// Cut toward zero into 32 bits: saturating, 0 for no number.
std::int32_t truncate_i32(float value) {
  // The range checks come before the cast because converting a float that does not fit into 32
  // bits is undefined in C++.
  if (std::isnan(value)) return 0;
  if (value >= 2147483648.0f) return std::numeric_limits<std::int32_t>::max();
  if (value <= -2147483648.0f) return std::numeric_limits<std::int32_t>::min();
  return static_cast<std::int32_t>(value);
}

}  // namespace

spatial::Area borders_area(const tiled::WorldBorders& borders) {
  return {borders.min_x, borders.min_y, borders.max_x - borders.min_x, borders.max_y - borders.min_y};
}

std::uint32_t next_random_u32() { return static_cast<std::uint32_t>(random::thread_generator()()); }

std::optional<Vec2> find_free_spot_near(Vec2 centre, float spread, float half_side, std::size_t tries,
                                        const spatial::Area& area, const physics::PhysicsWorld& physics) {
  // The centre is tested before any random draw, so 0 tries still checks it, and at most tries + 1
  // spots are tested.
  if (spatial::is_area_free(centre, half_side, area, physics)) return centre;
  for (std::size_t attempt = 0; attempt < tries; ++attempt) {
    const float u = unit_draw();
    const float v = unit_draw();
    // Maps a draw of 0 to -spread and 1 to +spread: with spread 4, a draw of 0.75 shifts the spot
    // by 2.
    const Vec2 spot{centre.x + (u - 0.5f) * 2.0f * spread, centre.y + (v - 0.5f) * 2.0f * spread};
    if (spatial::is_area_free(spot, half_side, area, physics)) return spot;
  }
  return std::nullopt;
}

Vec2 random_point_in_rect(const spatial::Area& rect) {
  const float u = unit_draw();
  const float v = unit_draw();
  return {rect.x + u * rect.width, rect.y + v * rect.height};
}

// Looks only at colliders and knows no borders, unlike the search above, which also passes an
// area.
bool square_is_free(const physics::PhysicsWorld& physics, Vec2 centre, float half_side) {
  thread_local std::vector<physics::ColliderHandle> found;
  // Kept per thread so repeated calls reuse its memory; it must be emptied first, as the result is
  // read from its emptiness.
  found.clear();
  physics.query_aabb({{centre.x - half_side, centre.y - half_side}, {centre.x + half_side, centre.y + half_side}},
                     physics::QueryFilter{physics::kQueryAllGroups, true}, found);
  return found.empty();
}

std::int32_t farthest_player_distance(Vec2 point, std::span<const Vec2> players) {
  std::int32_t farthest = 0;
  for (const Vec2 player : players) {
    const float dx = player.x - point.x;
    const float dy = player.y - point.y;
    // Fractions are cut before comparing: offsets 3 and 4 give 5, and a distance of 40.9 counts as
    // 40.
    farthest = std::max(farthest, truncate_i32(std::sqrt(dx * dx + dy * dy)));
  }
  return farthest;
}

}  // namespace velmoran::modules::spawner
