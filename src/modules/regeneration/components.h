#pragma once
// Health regeneration of an entity: after `timeout` seconds without damage,
// each regeneration step restores `speed` times the maximum health.
#include "core/ecs/component.h"
#include "core/ecs/entity.h"

namespace velmoran::modules::regeneration {

struct RegenerationComponent {
  static constexpr auto ecs_storage = ecs::StorageKind::dense;

  double timeout = 0.0;  // seconds since the last damage
  float speed = 0.0f;    // share of max_health per step
};

// Written when regeneration made an entity's health full; the damage step
// then forgets the hits that entity took.
struct HealthRestoredEvent {
  ecs::Entity entity;
};

}  // namespace velmoran::modules::regeneration
