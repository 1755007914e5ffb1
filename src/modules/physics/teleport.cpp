#include "modules/physics/teleport.h"

namespace velmoran::modules::physics {

std::optional<Vec2> teleport_body(PhysicsWorld& world, BodyHandle body, TransformComponent& transform,
                                  Vec2 destination) {
  const auto state = world.body(body);
  if (!state) return std::nullopt;
  const Vec2 moved = state->position + (destination - transform.position.value);
  if (!world.set_position(body, moved, state->angle)) return std::nullopt;
  const auto after = world.body(body);
  const Vec2 landed = after ? after->position : moved;
  transform.position.set(landed);
  transform.position_changed = true;
  return landed;
}

}  // namespace velmoran::modules::physics
