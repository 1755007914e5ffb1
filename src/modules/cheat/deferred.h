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

#include "core/scripts/context.h"

namespace velmoran::modules::cheat {

// After a script reload: under the script lock, sets the `entity` property
// of the script's state object and calls its `init`, logging a failure as
// "Can't initialize script: ". A script id without an instance, or whose
// state is not an object map, is logged and left alone.
void script_init_job(core::scripts::ScriptContextCell& cell, ecs::Entity entity, core::scripts::ScriptId id);

}  // namespace velmoran::modules::cheat
