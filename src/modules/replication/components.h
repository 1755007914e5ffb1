#pragma once
// Who may see an entity through replication, how visible it is to them, and
// how long it may stay unseen before it is taken out of the simulation.
#include <cstdint>

#include "core/ecs/component.h"
#include "modules/transform/replicated_field.h"

namespace velmoran::modules::replication {

enum class ReplicationMode : std::uint8_t { All = 1, Owner = 2, Team = 3, Noone = 4 };

struct ReplicationControllerComponent {
  static constexpr auto ecs_storage = ecs::StorageKind::sparse;
  ReplicationMode mode = ReplicationMode::All;
};

// How visible an entity is, from 0 (hidden) to 1 (fully visible); clients draw
// it faded or hidden.
struct VisibilityComponent {
  static constexpr auto ecs_storage = ecs::StorageKind::sparse;

  ReplicatedField<float> visibility{1.0f, true, false};
  // Time total seconds at which the entity was last revealed.
  double last_reveal = 0.0;
  // While set, the stealth step neither raises nor lowers `visibility`
  // (except through the illusion hat).
  bool locked = false;
  // Shown to nobody but the entity's own client, whatever `visibility` says.
  bool hidden = false;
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
