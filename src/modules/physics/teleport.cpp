#include "modules/physics/teleport.h"

namespace velmoran::modules::physics {

bool teleport_body(PhysicsWorld& bodies, BodyHandle body, TransformComponent& transform, Vec2 destination) {
  const auto state = bodies.body(body);
  if (!state) return false;
  const Vec2 moved = state->position + (destination - transform.position.value);
  if (!bodies.set_position(body, moved, state->angle)) return false;
  transform.position.set(moved);
  transform.position_changed = true;
  return true;
}

}  // namespace velmoran::modules::physics
