#include "modules/character/facing.h"

#include <cmath>

namespace velmoran::modules::character {

void face_look(physics::PhysicsWorld& world, physics::BodyHandle body, Vec2 look) {
  if (!std::isfinite(look.x) || !std::isfinite(look.y)) return;
  const auto state = world.body(body);
  if (!state) return;
  const float wanted = std::atan2(look.y, look.x);
  const float turn = wanted - state->angle;
  if (!(std::fabs(turn) > kFacingTolerance)) return;
  world.turn_about_center(body, turn);
}

}  // namespace velmoran::modules::character
