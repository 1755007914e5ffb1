#pragma once
// Young animals that grow up: after `timer` seconds the young one is replaced
// by an adult of `entity_type` at its place.
#include "core/ecs/component.h"
#include "entities/kinds.h"

namespace velmoran::modules::grow {

struct GrowingComponent {
  static constexpr auto ecs_storage = ecs::StorageKind::sparse;

  // Seconds left until the animal grows.
  double timer = 0.0;
  // The kind it grows into.
  entities::EntityType entity_type = entities::EntityType::Spectator;
};

}  // namespace velmoran::modules::grow
