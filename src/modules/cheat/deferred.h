#pragma once
// Administrator actions that need the whole world: run later by the world's
// deferred-update queue.
#include "core/ecs/world.h"
#include "entities/kinds.h"
#include "modules/transform/vec2.h"

namespace velmoran::modules::cheat {

// Creates one entity of the kind from "entities.<kind>" and places it at the
// point (its transform, flagged for replication, and its initial position
// when it has one). A kind without a transform stays where its builder put
// it; that is logged once per kind.
void deferred_spawn(ecs::World& world, entities::EntityType kind, Vec2 point);

}  // namespace velmoran::modules::cheat
