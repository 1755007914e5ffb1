#pragma once
// Carrying an entity somewhere else at once (portals, the return and random
// teleport actions): its body moves as far as its transform has to, so a
// body whose origin is off the transform keeps that offset.
#include "modules/physics/components.h"
#include "modules/physics/world.h"
#include "modules/transform/components.h"
#include "modules/transform/vec2.h"

namespace velmoran::modules::physics {

// Moves `body` by (destination - transform position), rotation and velocity
// kept (the physics world flags the new place for its next step), then puts
// the transform on the body's new translation with its set, dirty and moved
// flags on. False, with nothing changed, when the body is missing or the
// physics world refuses the place.
bool teleport_body(PhysicsWorld& bodies, BodyHandle body, TransformComponent& transform, Vec2 destination);

}  // namespace velmoran::modules::physics
