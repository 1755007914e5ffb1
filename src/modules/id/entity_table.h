#pragma once
// Maps ids to entities and entities back to ids. Filled by the entity table
// system from the IdComponent storage; entities whose id went away leave it
// right after the world's maintenance. A lookup by id may name an entity that
// died in the last tick: callers that need a live entity check it.
#include <cstdint>
#include <optional>
#include <unordered_map>
#include <vector>

#include "core/ecs/entity.h"

namespace velmoran::modules::id {

// An entity with the id it was registered under.
struct TableEntry {
  ecs::Entity entity;
  std::uint64_t id = 0;
};

struct EntityTable {
  std::vector<TableEntry> pending_removals;
  std::unordered_map<ecs::Entity, std::uint64_t> entity_to_id;
  std::unordered_map<std::uint64_t, ecs::Entity> id_to_entity;

  std::optional<ecs::Entity> entity_of(std::uint64_t id) const {
    auto it = id_to_entity.find(id);
    return it == id_to_entity.end() ? std::nullopt : std::optional(it->second);
  }
  std::optional<std::uint64_t> id_of(ecs::Entity e) const {
    auto it = entity_to_id.find(e);
    return it == entity_to_id.end() ? std::nullopt : std::optional(it->second);
  }
};

void register_in_entity_table(EntityTable& table, std::uint64_t id, ecs::Entity entity);
// Empties the pending list and takes each listed entry out of the table: the
// entity's entry goes only while it still holds the listed id, and the id's
// entry only while it still names that very entity. An entity registered again
// (under another id) after its removal was queued keeps its new entries.
void remove_dead_from_entity_table(EntityTable& table);

// The entities of the listed ids (a team's members), in id order; ids without
// an entity are skipped.
std::vector<ecs::Entity> collect_minimap_entities(std::vector<std::uint64_t> ids, const EntityTable& table);

}  // namespace velmoran::modules::id
