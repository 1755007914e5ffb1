#pragma once
// An entity's health and its maximum. Both are replicated: a writer flags the
// field it changed, and replication sends it to the clients that see the
// entity. Builders start both at 0.0, set and clean: a new entity is sent in
// full when a client first sees it.
#include <optional>

#include "core/ecs/component.h"
#include "modules/transform/replicated_field.h"

namespace velmoran::modules::health {

struct HealthComponent {
  static constexpr auto ecs_storage = ecs::StorageKind::dense;
  // Writes are announced: the systems that look for the dead and replication
  // read the written entities instead of every entity with health.
  static constexpr bool ecs_tracked = true;

  ReplicatedField<float> health{0.0f, true, false};
  ReplicatedField<float> max_health{0.0f, true, false};
};

// Health as a share of the maximum. None for a maximum of 0 or less (or no
// number): such an entity has no share, so the rules that scale with how hurt
// it is (a club swung in need, the rage hat, the illusion hat) leave it alone
// rather than divide by zero.
inline std::optional<float> health_ratio(const HealthComponent& health) {
  const float max_health = health.max_health.value;
  if (!(max_health > 0.0f)) return std::nullopt;
  return health.health.value / max_health;
}

}  // namespace velmoran::modules::health
