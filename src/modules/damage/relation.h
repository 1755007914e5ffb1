#pragma once
// The relation test as the combat rules ask it, read from the world: parent
// links (ChildComponent), ids (EntityTable), teams (TeamManager) and vehicle
// seats. Damage sources, the damage filters and the damage step all use it, so
// that "related" means the same thing everywhere.
//
//   const damage::EntityRelations relations(world);
//   if (relations.relation_opt(event.from, event.to).flags & relation::teammates) ...
//
// Missing pieces of the world count as empty: no TeamManager means nobody is in
// a team (equal ids still count as teammates), no EntityTable means no entity
// has an id, a component kind without a storage means no entity has it.
#include <cstdint>
#include <optional>
#include <vector>

#include "core/ecs/entity.h"
#include "core/ecs/storage.h"
#include "core/ecs/world.h"
#include "core/gameworld/entity_relation.h"
#include "modules/hierarchy/components.h"
#include "modules/id/entity_table.h"
#include "modules/teams/components.h"
#include "modules/transport/components.h"

namespace velmoran::modules::damage {

namespace relation = core::gameworld::relation;

// Lookups a system keeps between relation tests of one run: the id and team
// of each entity asked about, by entity index. Owned by the system so that its
// memory is reused; `next_run` forgets everything at once.
class RelationMemo {
 public:
  void next_run() { ++run_; }

 private:
  friend class EntityRelations;
  struct Slot {
    std::uint32_t run = 0;
    ecs::Entity entity;
    bool id_known = false;
    bool parent_known = false;
    std::optional<std::uint64_t> id{};
    std::optional<std::uint64_t> team{};
    std::optional<ecs::Entity> parent{};
  };
  std::vector<Slot> slots_;
  std::uint32_t run_ = 1;
};

// The world-backed view the relation test in core/gameworld reads. Holds
// pointers into the world: build it at the start of a run and drop it before
// the world's next maintenance.
class EntityRelations {
 public:
  // With a memo, the ids and teams of the entities asked about are looked up
  // once per run of the memo's system.
  explicit EntityRelations(const ecs::World& world, RelationMemo* memo = nullptr);

  // The relation flags of (first, second); 0 when unrelated.
  std::uint8_t relation(ecs::Entity first, ecs::Entity second) const {
    return core::gameworld::entity_relation(*this, first, second);
  }
  // As `relation`, but an alive vehicle as `second` is replaced by the
  // occupant of its first occupied seat (seat order); `outcome` tells whether
  // that happened (1), the vehicle had nobody seated (0) or `second` is no
  // vehicle (2).
  core::gameworld::RelationOutcome relation_opt(ecs::Entity first, ecs::Entity second) const {
    return core::gameworld::entity_relation_opt(*this, *this, first, second);
  }

  // The view the relation templates read.
  std::optional<ecs::Entity> parent_of(ecs::Entity e) const;
  std::optional<std::uint64_t> id_of(ecs::Entity e) const;
  bool are_teammates(std::uint64_t a, std::uint64_t b) const;
  std::optional<std::uint64_t> team_leader_of(std::uint64_t id) const;
  const std::vector<ecs::Entity>* seats_of(ecs::Entity e) const;
  std::optional<ecs::Entity> occupant_of(ecs::Entity seat) const;

 private:
  const ecs::Storage<hierarchy::ChildComponent>* children_ = nullptr;
  const id::EntityTable* table_ = nullptr;
  const teams::TeamManager* teams_ = nullptr;
  const ecs::Storage<transport::TransportComponent>* vehicles_ = nullptr;
  const ecs::Storage<transport::TransportSeatComponent>* seats_ = nullptr;
  RelationMemo* memo_ = nullptr;
  // The teams of the ids most recently looked up through the memo, so that the
  // team test after an id lookup needs no search.
  struct RecentTeam {
    bool known = false;
    std::uint64_t id = 0;
    std::optional<std::uint64_t> team;
  };
  mutable RecentTeam recent_[2];
  mutable unsigned next_recent_ = 0;

  std::optional<std::uint64_t> team_of(std::uint64_t id) const;
  RelationMemo::Slot& memo_slot(ecs::Entity e) const;
};

// True when the relation flags say the two are the same entity, linked as
// parent and child, siblings, teammates or linked to teammates.
constexpr bool related(std::uint8_t flags) { return flags != 0; }

}  // namespace velmoran::modules::damage
