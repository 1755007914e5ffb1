#pragma once
// Farms: they breed animals of their kinds, one per interval, while fewer
// than `count` of their animals live; a capacity can make them rest after
// that many spawns.
#include <cstdint>
#include <unordered_map>
#include <vector>

#include "core/ecs/component.h"
#include "core/ecs/entity.h"
#include "entities/kinds.h"

namespace velmoran::modules::farm {

struct FarmSpawnerComponent {
  static constexpr auto ecs_storage = ecs::StorageKind::sparse;

  // The kinds the farm makes, one drawn per spawn (Pig when empty).
  std::vector<entities::EntityType> entity_types;
  // The animals the farm counts (an adult grown from one of its young takes
  // the young one's place).
  std::vector<ecs::Entity> instances;
  // Animals found dead, with the ticks they have been dead since: one keeps
  // its place for 6 ticks.
  std::unordered_map<ecs::Entity, std::uint64_t, ecs::EntityHash> dead_ticks;
  // No spawn while `instances` holds this many.
  std::uint64_t count = 0;
  double timer = 0.0;
  double timeout = 0.0;
  double cooldown_timer = 0.0;
  double cooldown = 0.0;
  // Spawns left before the next cooldown; `capacity` 0 or less: no limit.
  std::int32_t remaining = 0;
  std::int32_t capacity = 0;
};

}  // namespace velmoran::modules::farm
