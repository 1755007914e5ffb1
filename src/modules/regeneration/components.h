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

// The entity's health became full through regeneration: the damage step
// forgets the weapon hits it took.
struct HealthRestoredEvent {
  ecs::Entity entity;
};

}  // namespace velmoran::modules::regeneration
