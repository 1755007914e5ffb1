#pragma once
// The teleport step shared by everything that moves an entity to a place at
// once (portals, actions): the body keeps its rotation and velocity and is
// carried as far as the transform has to go, and the transform follows the
// body.
#include <optional>

#include "modules/physics/world.h"
#include "modules/transform/components.h"
#include "modules/transform/vec2.h"

namespace velmoran::modules::physics {

// Moves `body` to its translation plus (destination − the transform's
// position), rotation kept (the physics world flags the body as moved for its
// next step), then sets the transform's position to the body's new
// translation with its set, dirty and moved flags. Returns that translation;
// nothing, with neither changed, when the body does not exist or the physics
// world refuses the place.
std::optional<Vec2> teleport_body(PhysicsWorld& world, BodyHandle body, TransformComponent& transform,
                                  Vec2 destination);

}  // namespace velmoran::modules::physics
