#pragma once
// Map spawners: markers placed by the map that keep one entity of a kind (a
// creature, a resource, a vehicle) alive near themselves.
#include <cstdint>
#include <optional>
#include <vector>

#include "core/ecs/component.h"
#include "core/ecs/entity.h"
#include "entities/kinds.h"

namespace velmoran::modules::spawner {

// "free" or "invisible": an invisible spawner makes nothing while a player
// stands within 40 of the spawn point.
enum class SpawnMode : std::uint8_t { Free = 0, Invisible = 1 };

// Where the entity appears: "free" near the spawner (at the spawner when the
// area is blocked), "freenotimportant" near it or not at all, "locked" at the
// spawner whatever stands there, "lockednotimportant" at the spawner when
// that spot is free.
enum class SpawnPositionMode : std::uint8_t { Free = 0, FreeNotImportant = 1, Locked = 2, LockedNotImportant = 3 };

struct SpawnerComponent {
  static constexpr auto ecs_storage = ecs::StorageKind::sparse;

  // Levels a spawned entity with experience may get, one weight each in
  // `level_chances` (no more weights than levels).
  std::vector<std::uint32_t> level;
  std::vector<std::uint32_t> level_chances;
  // The entity kept alive; none until the first one is made.
  std::optional<ecs::Entity> instance;
  // Seconds to the next attempt; runs only while there is no instance.
  double timer = 0.0;
  // Seconds to wait once the instance is lost.
  double timeout = 0.0;
  // Half side of the square that must be free at the spawn point.
  float radius = 0.0f;
  entities::EntityType ty = entities::EntityType::Spider;
  SpawnMode mode = SpawnMode::Free;
  SpawnPositionMode position_mode = SpawnPositionMode::Free;
};

}  // namespace velmoran::modules::spawner
