/*
 * Decides by physics queries where a player leaves a seat and whether it can get in. Leaving
 * sweeps a circle from the seat to up to four candidate points and falls back to the seat;
 * entering casts one ray from player to seat. Both look up the owner of each body they hit, so
 * that the player, seat and vehicle never block. The world is only read.
 */
#include "modules/interact/exit_point.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "core/ecs/try_read.h"
#include "modules/physics/components.h"
#include "modules/physics/world.h"
#include "modules/tiled/world_borders.h"

namespace velmoran::modules::interact {
namespace {

bool is_finite(Vec2 v) { return std::isfinite(v.x) && std::isfinite(v.y); }

bool strictly_inside(const tiled::WorldBorders& b, Vec2 p) {
  return b.min_x < p.x && p.x < b.max_x && b.min_y < p.y && p.y < b.max_y;
}

// How far the body reaches from its origin: a circle's radius, the corner of
// any other shape's box.
float reach_of(const physics::CollisionShape& shape) {
  if (shape.kind() == physics::ShapeKind::Circle) return shape.radius();
  const physics::Aabb box = shape.aabb({}, 0.0f);
  // A box from (-3, -4) to (3, 4) gives 5, the radius of a circle that covers it however the body
  // is turned.
  return std::max(box.min.length(), box.max.length());
}

// The offset turned by `quarters` quarter turns, exactly.
Vec2 quarter_turns(Vec2 v, int quarters) {
  // Swapping and negating components avoids the rounding of sine and cosine: (2, 0) becomes (0,
  // 2), (-2, 0), then (0, -2).
  switch (quarters) {
    case 1: return {-v.y, v.x};
    case 2: return {-v.x, -v.y};
    case 3: return {v.y, -v.x};
    default: return v;
  }
}

}  // namespace

Vec2 exit_point(const ecs::World& world, ecs::Entity player, ecs::Entity seat, ecs::Entity vehicle, Vec2 seat_at,
                Vec2 mount_offset) {
  if (!is_finite(seat_at) || !is_finite(mount_offset)) return seat_at;
  const auto* borders = world.try_fetch<tiled::WorldBorders>();
  const auto* physics = world.try_fetch<physics::PhysicsWorld>();
  const auto* owners = world.try_fetch<physics::BodyOwnerMap>();

  // A player without a physics body keeps these defaults and is swept as a point against all
  // groups.
  physics::QueryFilter filter{physics::kQueryAllGroups, false};
  float radius = 0.0f;
  if (const auto* body = ecs::try_get<physics::PhysicsComponent>(world, player)) {
    filter.groups = body->collision_groups;
    // A reach of 0.5 sweeps with 0.45; one below the allowance is held at 0 rather than going
    // negative.
    radius = std::max(reach_of(body->shape) - kExitContactAllowance, 0.0f);
  }
  // Colliders of no entity are the map's walls: they always count.
  const auto blocks = [&](physics::ColliderHandle collider) {
    const auto info = physics->collider_body(collider);
    if (!info) return false;
    const physics::BodyOwner* owner = owners != nullptr ? owners->find(info->body) : nullptr;
    return owner == nullptr || (owner->entity != player && owner->entity != seat && owner->entity != vehicle);
  };

  std::vector<physics::ColliderHandle> met;
  for (int quarters = 0; quarters < 4; ++quarters) {
    const Vec2 candidate = seat_at + quarter_turns(mount_offset, quarters);
    if (!is_finite(candidate)) continue;
    if (borders != nullptr && !strictly_inside(*borders, candidate)) continue;
    if (physics == nullptr) return candidate;
    met.clear();
    // A sweep that returns false rules the candidate out, whatever `met` holds.
    if (!physics->sweep_circle(seat_at, candidate, radius, filter, met)) continue;
    if (std::none_of(met.begin(), met.end(), blocks)) return candidate;
  }
  return seat_at;
}

bool seat_within_reach(const ecs::World& world, ecs::Entity player, ecs::Entity seat, ecs::Entity vehicle,
                       Vec2 player_at, Vec2 seat_at) {
  if (!is_finite(player_at) || !is_finite(seat_at)) return false;
  const auto* physics = world.try_fetch<physics::PhysicsWorld>();
  if (physics == nullptr) return true;
  const Vec2 way = seat_at - player_at;
  // On the very spot of the seat there is no direction to cast along and nothing in between.
  if (!(way.length() > 0.0f)) return true;
  const auto* owners = world.try_fetch<physics::BodyOwnerMap>();

  std::vector<physics::RayHit> hits;
  // `way` keeps its full length, so the limit of 1.0 ends the ray at the seat: from (1, 1) to (4,
  // 5) it is (3, 4).
  physics->cast_ray(player_at, way, 1.0f, physics::QueryFilter{physics::kQueryAllGroups, false}, hits);
  return std::none_of(hits.begin(), hits.end(), [&](const physics::RayHit& hit) {
    const auto body = physics->body(hit.body);
    // Differs from `blocks` in `exit_point`, where moving bodies count too.
    if (!body || body->status != physics::BodyStatus::Static) return false;
    const physics::BodyOwner* owner = owners != nullptr ? owners->find(hit.body) : nullptr;
    return owner == nullptr || (owner->entity != player && owner->entity != seat && owner->entity != vehicle);
  });
}

}  // namespace velmoran::modules::interact
