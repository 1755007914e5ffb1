#pragma once
// The kind of every entity the factory makes, by its fixed 16-bit code.
// Only the kinds the connection systems create or test are named so far; the
// table of every kind comes with the entity factory.
#include <cstdint>

#include "core/ecs/component.h"

namespace velmoran::entities {

enum class EntityType : std::uint16_t {
  SpawnPoint = 1,
  Spectator = 2,
  Player = 3,
};

struct EntityTypeComponent {
  static constexpr auto ecs_storage = ecs::StorageKind::dense;
  EntityType kind = EntityType::Spectator;
};

// Marks a spawn point; its TransformComponent gives the point.
struct SpawnPointComponent {
  static constexpr auto ecs_storage = ecs::StorageKind::tag;
};

}  // namespace velmoran::entities
