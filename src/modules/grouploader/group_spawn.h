#pragma once
// Placing a map group into the running world: the one deferred spawn that
// the forts, the battle-royale arena and the administrator's group command
// share. The caller moves a copy of the group to its place and queues it; at
// the next world maintenance its objects become zones, colliders and entities
// as map objects do, and the entity made from the object named "main" becomes
// the parent of every other entity of the group.
#include <functional>
#include <optional>
#include <vector>

#include "core/ecs/entity.h"
#include "core/ecs/world.h"
#include "modules/grouploader/group_loader.h"
#include "modules/tiled/tilemap.h"
#include "modules/transform/vec2.h"
#include "utils/expected.h"

namespace velmoran {

// World resource: how map objects become zones, static colliders and
// entities (the map loader's own routine, handed in by the composition root,
// which alone knows the map loader). Gives the created entities in object
// order; zones and colliders make none.
struct GroupObjectLoader {
  std::function<Expected<std::vector<ecs::Entity>>(const tiled::TileMap& tilemap, ecs::World& world)> load;
};

// Adds `offset` to the position of every object of the group, so that the
// group's own origin lands on it.
void move_group(ObjectGroup& group, Vec2 offset);

// What the spawn's caller gives the group's main entity (a fort's name, the
// arena's mark), after its ParentComponent and before its children are linked.
using MainEntityMark = std::function<void(ecs::World& world, ecs::Entity main)>;

// Creates the group's objects now (world exclusive) through the world's
// GroupObjectLoader. The main entity is the one made from the object at the
// group's main index, found by that object's id: zones and colliders make no
// entity, so the object's position in the list is not the entity's. Main gets
// an empty ParentComponent unless it has one, then `mark`; when main has an
// IdComponent every other created entity gets a ChildComponent naming it.
// Gives main, or nothing when the group has no main object, no entity was
// made from it, or the objects could not be created (logged as an error).
std::optional<ecs::Entity> spawn_object_group(ecs::World& world, const ObjectGroup& group,
                                              const MainEntityMark& mark);

// Queues spawn_object_group with this copy of the group for the next world
// maintenance; safe from a running system.
void queue_group_spawn(const ecs::World& world, ObjectGroup group, MainEntityMark mark);

}  // namespace velmoran
