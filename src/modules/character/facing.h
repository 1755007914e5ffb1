#pragma once
// Turning a character's body to where its player looks.
#include "modules/physics/world.h"
#include "modules/transform/vec2.h"

namespace velmoran::modules::character {

// Beyond this difference (radians) the body is turned.
inline constexpr float kFacingTolerance = 0.01f;

// Turns the body about its centre of mass so that it faces `look`, in one
// step, when its angle differs from atan2(look) by more than the tolerance.
// The angles are compared as they are, without wrapping around. A look that
// is not finite, or a body that does not exist, leaves everything as it is.
void face_look(physics::PhysicsWorld& world, physics::BodyHandle body, Vec2 look);

}  // namespace velmoran::modules::character
