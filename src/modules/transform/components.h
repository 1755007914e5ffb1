#pragma once
// Where an entity stands and where it faces. Physics writes it for entities
// whose body drives their transform; the spatial hash reads it and consumes
// `position_changed`.
#include "core/ecs/component.h"
#include "modules/transform/replicated_field.h"
#include "modules/transform/vec2.h"

namespace velmoran {

struct TransformComponent {
  static constexpr auto ecs_storage = ecs::StorageKind::dense;
  static constexpr bool ecs_tracked = true;

  ReplicatedField<Vec2> position;
  // Radians; a rotation r faces (cos r, sin r).
  ReplicatedField<float> rotation;
  // Set when the physics sync moved the position; the spatial hash moves the
  // entity between its chunks and clears it.
  bool position_changed = false;

  TransformComponent() = default;
  TransformComponent(Vec2 at, float angle) {
    position.set(at);
    rotation.set(angle);
  }
};

// The transform every prefab starts from: at the origin with rotation 0, both
// values flagged changed but not set, and the moved flag set so that the
// spatial index takes the new entity in.
inline TransformComponent new_transform_component() {
  TransformComponent transform;
  transform.position.dirty = true;
  transform.rotation.dirty = true;
  transform.position_changed = true;
  return transform;
}

// Where an entity was created (map objects, spawned creatures, launched
// projectiles). Creatures treat it as home; a projectile's range counts from it.
struct InitialPositionComponent {
  static constexpr auto ecs_storage = ecs::StorageKind::dense;

  Vec2 position;
};

}  // namespace velmoran
