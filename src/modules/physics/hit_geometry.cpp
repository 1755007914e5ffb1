#include "modules/physics/hit_geometry.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "modules/physics/shape_queries.h"

namespace velmoran::modules::physics {
namespace {

constexpr float kDegreesToRadians = 0.017453292f;
// Rays no longer than this are cast along +x instead.
constexpr float kShortestRay = 0.01f;

bool is_finite_vec(Vec2 v) { return std::isfinite(v.x) && std::isfinite(v.y); }

void cast_fan_ray(const PhysicsWorld& world, Vec2 origin, Vec2 end, std::vector<RayHit>& hits) {
  Vec2 along = end - origin;
  float length = along.length();
  if (length <= kShortestRay) {
    const Vec2 moved = end + Vec2{1.0f, 0.0f};
    along = {1.0f, 0.0f};
    length = (origin - moved).length();
  } else {
    along = along * (1.0f / length);
  }
  world.cast_ray(origin, along, length, QueryFilter{.groups = kQueryAllGroups, .include_sensors = true}, hits);
}

}  // namespace

int hit_fan_ray_count(float angle, float step) {
  const float rounded = std::round(angle / step);
  if (std::isnan(rounded)) return 0;
  if (rounded >= 2147483647.0f) return std::numeric_limits<int>::max();
  if (rounded <= -2147483648.0f) return std::numeric_limits<int>::min();
  return static_cast<int>(rounded);
}

void cast_hit_fan(const PhysicsWorld& world, const BodyOwnerMap& owners, const HitFan& fan,
                  std::vector<ecs::Entity>& out) {
  out.clear();
  if (!is_finite_vec(fan.origin) || !is_finite_vec(fan.direction) || !std::isfinite(fan.distance)) return;
  // Kept per thread: a melee fan runs in every wind-up tick of every striker.
  thread_local std::vector<RayHit> hits;
  hits.clear();
  const Vec2 d = fan.direction;
  const int count = hit_fan_ray_count(fan.angle, fan.step);
  if (count > 0) {
    const float spacing = fan.angle / static_cast<float>(count);
    for (int i = 0; i < count; ++i) {
      const float theta = (static_cast<float>(i) * spacing - fan.angle / 2.0f) * kDegreesToRadians;
      const float c = std::cos(theta);
      const float s = std::sin(theta);
      const Vec2 end = fan.origin + fan.distance * Vec2{c * d.x - s * d.y, s * d.x + c * d.y};
      if (!is_finite_vec(end)) continue;
      cast_fan_ray(world, fan.origin, end, hits);
    }
  }
  const Vec2 ahead = fan.origin + fan.distance * d;
  if (is_finite_vec(ahead)) cast_fan_ray(world, fan.origin, ahead, hits);

  for (const RayHit& hit : hits) {
    const BodyOwner* owner = owners.find(hit.body);
    if (owner == nullptr || owner->mode != BodyMode::Physics) continue;
    out.push_back(owner->entity);
  }
  std::sort(out.begin(), out.end(), [](ecs::Entity a, ecs::Entity b) {
    return a.index != b.index ? a.index < b.index : a.generation < b.generation;
  });
  out.erase(std::unique(out.begin(), out.end()), out.end());
}

float collider_distance(const PhysicsComponent& first, const PhysicsComponent& second, const PhysicsWorld& world) {
  if (!first.body || !second.body) return kUnmeasuredDistance;
  const auto a = world.body(*first.body);
  const auto b = world.body(*second.body);
  if (!a || !b) return kUnmeasuredDistance;
  const auto d = shape_distance(first.shape, {a->position, a->angle}, second.shape, {b->position, b->angle});
  return d ? *d : kUnmeasuredDistance;
}

}  // namespace velmoran::modules::physics
