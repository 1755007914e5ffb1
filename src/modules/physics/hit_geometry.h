#pragma once
// What a blow, a tool or a creature's attack reaches: the entities met by a
// fan of rays in front of the actor, and the gap between two bodies' shapes.
// Both are pure queries; they change nothing in the world.
#include <vector>

#include "core/ecs/entity.h"
#include "modules/physics/components.h"
#include "modules/physics/world.h"
#include "modules/transform/vec2.h"

namespace velmoran::modules::physics {

struct HitFan {
  Vec2 origin{};
  // A unit vector, normally (cos r, sin r) of the actor's rotation r.
  Vec2 direction{1.0f, 0.0f};
  // The reach of every ray (the held item's distance).
  float distance = 0.0f;
  float angle = 0.0f;  // degrees, the whole width of the fan
  float step = 0.0f;   // degrees between two rays
};

// The number of fan rays: angle / step rounded half away from zero,
// saturated to a 32-bit integer (NaN gives 0); 0 or less casts no fan ray.
int hit_fan_ray_count(float angle, float step);

// Casts round(angle / step) rays from -angle/2 on, one step apart (the last
// one step short of +angle/2), and one more straight ahead, each meeting
// every collider that takes part in a query of all groups (a collider that
// blacklists any group is never met). A ray of length 0.01 or less is cast
// along +x instead, about 1 long. Bodies owned in `owners` as physics bodies
// give their entity; sensor bodies and unowned bodies give nothing. `out` is
// cleared and receives each entity once, by index then generation; the actor
// itself is among them when its own collider holds the origin. A position
// or direction that is not finite meets nothing.
void cast_hit_fan(const PhysicsWorld& world, const BodyOwnerMap& owners, const HitFan& fan,
                  std::vector<ecs::Entity>& out);

// The largest finite float: the distance of two components that can't be measured.
inline constexpr float kUnmeasuredDistance = 3.4028235e38f;

// The smallest gap between the shapes of the two components placed at their
// bodies' current positions, 0 when they overlap; kUnmeasuredDistance when
// either has no body or its body is gone.
float collider_distance(const PhysicsComponent& first, const PhysicsComponent& second, const PhysicsWorld& world);

}  // namespace velmoran::modules::physics
