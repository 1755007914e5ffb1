#pragma once
// An entity's health and its maximum. Both are replicated: a writer flags the
// field it changed, and replication sends it to the clients that see the
// entity. Builders start both at 0.0, set and clean: a new entity is sent in
// full when a client first sees it.
#include "core/ecs/component.h"
#include "modules/transform/replicated_field.h"

namespace velmoran::modules::health {

struct HealthComponent {
  static constexpr auto ecs_storage = ecs::StorageKind::dense;

  ReplicatedField<float> health{0.0f, true, false};
  ReplicatedField<float> max_health{0.0f, true, false};
};

}  // namespace velmoran::modules::health
