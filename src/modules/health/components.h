#pragma once
// An entity's health and its maximum. Both are replicated: a writer flags the
// field it changed, and replication sends it to the clients that see the
// entity.
#include "core/ecs/component.h"
#include "modules/transform/replicated_field.h"

namespace velmoran::modules::health {

struct HealthComponent {
  static constexpr auto ecs_storage = ecs::StorageKind::dense;

  ReplicatedField<float> health;
  ReplicatedField<float> max_health;
};

}  // namespace velmoran::modules::health
