#pragma once
// The one deferred spawn every spawner uses: an entity of a kind is made from
// its settings section ("entities.<kind name>") at the next world
// maintenance, placed at a point, and handed to the spawner's own follow-up
// (recording it, giving it a level, a parent or a farm slot).
//
// What cannot be made makes nothing: a kind the factory cannot build returns
// no entity, and an entity made without a TransformComponent cannot be
// placed, so it is deleted again (logged once per kind) rather than left
// unplaced, which would make its spawner lose it and make another one at
// every attempt.
#include <optional>
#include <string_view>
#include <utility>

#include "core/ecs/entity.h"
#include "core/ecs/world.h"
#include "entities/kinds.h"
#include "modules/transform/vec2.h"

namespace velmoran::modules::spawner {

// How spawners make an entity of a kind from its settings section:
// entities::create_entity_of_type, or a test's fixture maker.
using EntityMaker = ecs::Entity (*)(entities::EntityType kind, ecs::World& world, std::string_view prefix);

// The factory's create_entity_of_type.
EntityMaker factory_maker();

// Where the new entity stands: its position, and its rotation when given.
struct Placement {
  Vec2 position;
  std::optional<float> rotation = std::nullopt;
};

// Makes the entity now (world exclusive) and places it: the transform's
// position (and rotation) set and flagged for replication, the move flagged
// for the spatial index and announced to the transform's change readers, and
// the InitialPositionComponent, when the kind has one, set to the position.
// None when the kind's entity has no transform (it is deleted again, logged
// once per kind).
std::optional<ecs::Entity> spawn_placed(ecs::World& world, entities::EntityType kind, Placement placement,
                                        EntityMaker make);

// Queues spawn_placed for the next maintenance; then, when an entity was
// placed, calls then(world, entity). Safe from a running system.
template <class Then>
void queue_spawn_at(const ecs::World& world, entities::EntityType kind, Placement placement, EntityMaker make,
                    Then then) {
  world.lazy().exec([kind, placement, make, then = std::move(then)](ecs::World& w) mutable {
    if (const auto entity = spawn_placed(w, kind, placement, make)) then(w, *entity);
  });
}

inline void queue_spawn_at(const ecs::World& world, entities::EntityType kind, Placement placement,
                           EntityMaker make) {
  queue_spawn_at(world, kind, placement, make, [](ecs::World&, ecs::Entity) {});
}

}  // namespace velmoran::modules::spawner
