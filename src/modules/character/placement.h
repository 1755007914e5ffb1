#pragma once
// The deferred placement: the world change the placing step queues for an
// accepted placement, run at the world's next maintenance with the world to
// itself. It makes the entity through the entity factory, puts it where the
// placer aimed, makes the placer its owner and takes the unit that pays for
// it. The entity and the unit go together: a placer gone by then (its
// inventory with it), a unit no longer in the inventory or an entity the
// factory could not make leaves both where they were.
#include <cstdint>
#include <optional>
#include <string>

#include "core/ecs/entity.h"
#include "core/ecs/world.h"
#include "entities/kinds.h"
#include "modules/inventory/item_kinds.h"
#include "modules/transform/vec2.h"

namespace velmoran::modules::character {

struct PlacementRequest {
  // Identity of the stack the entity comes from; a lying item takes it over.
  std::string uuid;
  ecs::Entity placer;
  Vec2 point;
  std::uint64_t placer_id = 0;
  float rotation = 0.0f;
  entities::EntityType kind = entities::EntityType::Bag;
  // The item kind one unit of which pays for the entity, taken from the
  // first stack of that kind in slot order; none when the bare hand placed.
  std::optional<inventory::ItemType> unit;
};

enum class PlacementOutcome : std::uint8_t {
  Placed,
  PlacerGone,
  // The placer no longer holds a unit of the item.
  NoUnit,
  // The kind's entity has no place in the world; it was deleted (logged once per kind).
  NoTransform,
};

PlacementOutcome run_placement(ecs::World& world, const PlacementRequest& request);

// Queues `run_placement` for the next maintenance.
void queue_placement(const ecs::World& world, PlacementRequest request);

}  // namespace velmoran::modules::character
