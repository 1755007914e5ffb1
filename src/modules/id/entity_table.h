#pragma once
// Maps ids to entities and entities back to ids. Filled by the entity table
// system from the IdComponent storage; entities whose id went away leave it
// right after the world's maintenance. A lookup by id may name an entity that
// died in the last tick: callers that need a live entity check it.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <stdexcept>
#include <unordered_map>
#include <utility>
#include <vector>

#include "core/ecs/entity.h"

namespace velmoran::modules::id {

// An entity with the id it was registered under.
struct TableEntry {
  ecs::Entity entity;
  std::uint64_t id = 0;
};

// The ids of entities, kept by the entity's index: a lookup is one read of
// an array instead of a hash and a list node, which matters because systems
// ask it for every entity they touch. A dead entity keeps its entry until the
// table's removals run, and its index may be taken by a newer entity before
// then (replication still needs the dead one's id): the entries beyond the
// first in one index wait in a short list of their own.
class EntityIdIndex {
 public:
  std::optional<std::uint64_t> find(ecs::Entity e) const {
    if (e.index < slots_.size()) {
      const Slot& slot = slots_[e.index];
      if (slot.used && slot.generation == e.generation) return slot.id;
    }
    if (shared_.empty()) [[likely]] return std::nullopt;
    for (const auto& [held, id] : shared_) {
      if (held == e) return id;
    }
    return std::nullopt;
  }
  // The id of `e`; std::out_of_range when it has none.
  std::uint64_t at(ecs::Entity e) const {
    if (const auto id = find(e)) return *id;
    throw std::out_of_range("the entity has no id in the table");
  }
  void insert_or_assign(ecs::Entity e, std::uint64_t id) {
    if (e.index >= slots_.size()) slots_.resize(std::max<std::size_t>(std::size_t{e.index} + 1, slots_.size() * 2));
    Slot& slot = slots_[e.index];
    if (!slot.used || slot.generation == e.generation) {
      count_ += slot.used ? 0 : 1;
      slot = Slot{id, e.generation, true};
      return;
    }
    for (auto& [held, held_id] : shared_) {
      if (held == e) {
        held_id = id;
        return;
      }
    }
    shared_.emplace_back(e, id);
    ++count_;
  }
  // True when `e` had an entry.
  bool erase(ecs::Entity e) {
    if (e.index < slots_.size()) {
      Slot& slot = slots_[e.index];
      if (slot.used && slot.generation == e.generation) {
        // Another entity of the index waiting in the list moves up.
        const auto waiting = std::find_if(shared_.begin(), shared_.end(),
                                          [&](const auto& entry) { return entry.first.index == e.index; });
        if (waiting != shared_.end()) {
          slot = Slot{waiting->second, waiting->first.generation, true};
          shared_.erase(waiting);
        } else {
          slot.used = false;
        }
        --count_;
        return true;
      }
    }
    const auto found = std::find_if(shared_.begin(), shared_.end(), [&](const auto& entry) { return entry.first == e; });
    if (found == shared_.end()) return false;
    shared_.erase(found);
    --count_;
    return true;
  }
  std::size_t size() const noexcept { return count_; }
  bool empty() const noexcept { return count_ == 0; }
  void reserve(std::size_t indices) { slots_.reserve(indices); }

 private:
  struct Slot {
    std::uint64_t id = 0;
    std::int32_t generation = 0;
    bool used = false;
  };
  std::vector<Slot> slots_;
  std::vector<std::pair<ecs::Entity, std::uint64_t>> shared_;
  std::size_t count_ = 0;
};

struct EntityTable {
  std::vector<TableEntry> pending_removals;
  EntityIdIndex entity_to_id;
  std::unordered_map<std::uint64_t, ecs::Entity> id_to_entity;

  std::optional<ecs::Entity> entity_of(std::uint64_t id) const {
    auto it = id_to_entity.find(id);
    return it == id_to_entity.end() ? std::nullopt : std::optional(it->second);
  }
  std::optional<std::uint64_t> id_of(ecs::Entity e) const { return entity_to_id.find(e); }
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
