#pragma once
// Who may see an entity through replication.
#include <cstdint>

#include "core/ecs/component.h"

namespace velmoran::modules::replication {

enum class ReplicationMode : std::uint8_t { All = 1, Owner = 2, Team = 3, Noone = 4 };

struct ReplicationControllerComponent {
  static constexpr auto ecs_storage = ecs::StorageKind::sparse;
  ReplicationMode mode = ReplicationMode::All;
};

}  // namespace velmoran::modules::replication
