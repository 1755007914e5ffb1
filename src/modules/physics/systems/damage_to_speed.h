#pragma once
// The push that `damage_to_speed` gives a damaged entity: along the direction
// the damaging entity faces, at rate x damage up to max. The system itself
// runs over the tick's damage list, which the damage module provides.
#include "modules/physics/components.h"
#include "modules/physics/world.h"

namespace velmoran::modules::physics {

// Replaces the body's linear velocity with the push; the angular velocity stays.
// False when the body does not exist or the push is no finite velocity (a
// damage, rate or rotation that is not finite); then nothing changes.
bool apply_damage_push(PhysicsWorld& world, BodyHandle body, const DamageToSpeedComponent& push, float source_rotation,
                       float amount);

}  // namespace velmoran::modules::physics
