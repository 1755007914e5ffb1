#pragma once
// Puts a new building (or scaffold) into the world for its owner: made by the
// entity factory, placed at the position with the rotation, and attached to
// the owner as its child. Changes the world directly: call it from a deferred
// world change, never inside a system.
#include <optional>

#include "core/ecs/entity.h"
#include "core/ecs/world.h"
#include "entities/kinds.h"
#include "modules/transform/vec2.h"

namespace velmoran::modules::building {

// Nothing when the owner is gone.
std::optional<ecs::Entity> place_building(ecs::World& world, ecs::Entity owner, entities::EntityType kind, Vec2 at,
                                          float angle);

}  // namespace velmoran::modules::building
