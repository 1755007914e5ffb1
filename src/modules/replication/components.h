#pragma once
// Who may see an entity through replication and how long it may stay unseen
// before it is taken out of the simulation. How visible it is lives with the
// visibility module (modules/visibility/components.h).
#include <cstdint>

#include "core/ecs/component.h"
#include "modules/transform/replicated_field.h"

namespace velmoran::modules::replication {

enum class ReplicationMode : std::uint8_t { All = 1, Owner = 2, Team = 3, Noone = 4 };

// Most replicated entities have one, and the view lists read it for every
// entity a client sees: stored by index, one read away.
struct ReplicationControllerComponent {
  static constexpr auto ecs_storage = ecs::StorageKind::dense;
  ReplicationMode mode = ReplicationMode::All;
};

// An entity unseen by every client for `timeout` seconds is frozen (inside
// the world borders) or deleted (outside them).
struct CullingComponent {
  static constexpr auto ecs_storage = ecs::StorageKind::sparse;

  double timeout = 0.0;
  // Reset to `timeout` in every tick in which a client sees the entity.
  double remaining = 0.0;
};

}  // namespace velmoran::modules::replication
