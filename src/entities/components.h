#pragma once
// The components every kind shares: its kind, and the spawn-point marker.
#include "core/ecs/component.h"
#include "entities/kinds.h"

namespace velmoran::entities {

// An entity's kind; every entity the factory makes has one, except a bag.
struct EntityTypeComponent {
  static constexpr auto ecs_storage = ecs::StorageKind::dense;
  EntityType kind = EntityType::Spectator;
};

// Marks a spawn point; its TransformComponent gives the point.
struct SpawnPointComponent {
  static constexpr auto ecs_storage = ecs::StorageKind::tag;
};

}  // namespace velmoran::entities
