#pragma once
// Entities that leave others behind where they die: weighted entries naming
// entity kinds and how many of each to create; at every death at most one
// entry is drawn, and an entry can be tied to a game event.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "core/ecs/component.h"
#include "entities/kinds.h"

namespace velmoran::modules::deathspawn {

struct EntityCount {
  entities::EntityType entity{};
  std::uint64_t count = 0;
};

struct EntitySetEntry {
  // Points of a draw from 0 to 100; entries are weighed in list order.
  std::int32_t chance = 0;
  std::vector<EntityCount> entities;
};

struct DeathSpawnComponent {
  static constexpr auto ecs_storage = ecs::StorageKind::sparse;

  std::vector<EntitySetEntry> death_entity_set;
  // A game event's name: the drawn entry is spawned only while it runs.
  std::optional<std::string> death_entity_set_event;
};

}  // namespace velmoran::modules::deathspawn
