#include "modules/physics/systems/damage_to_speed.h"

#include <algorithm>
#include <cmath>

namespace velmoran::modules::physics {

bool apply_damage_push(PhysicsWorld& world, BodyHandle body, const DamageToSpeedComponent& push, float source_rotation,
                       float amount) {
  if (!world.contains(body)) return false;
  const float pushed = push.rate * amount;
  if (std::isnan(pushed)) return false;  // min() would turn it into the largest push
  const float speed = std::min(push.max, pushed);
  Vec2 direction{std::cos(source_rotation), std::sin(source_rotation)};
  float length = direction.length();
  if (length <= 0.01f) length = 1.0f;
  direction = direction * (1.0f / length);
  return world.set_linear_velocity(body, direction * speed);
}

}  // namespace velmoran::modules::physics
