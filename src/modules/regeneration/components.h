#pragma once
// Health regeneration of an entity: after `timeout` seconds without damage,
// each regeneration step restores `speed` times the maximum health.
#include "core/ecs/component.h"

namespace velmoran::modules::regeneration {

struct RegenerationComponent {
  static constexpr auto ecs_storage = ecs::StorageKind::dense;

  double timeout = 0.0;  // seconds since the last damage
  float speed = 0.0f;    // share of max_health per step
};

}  // namespace velmoran::modules::regeneration
