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

// The world-backed view the relation test in core/gameworld reads. Holds
// pointers into the world: build it at the start of a run and drop it before
// the world's next maintenance.
class EntityRelations {
 public:
  explicit EntityRelations(const ecs::World& world);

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
};

// True when the relation flags say the two are the same entity, linked as
// parent and child, siblings, teammates or linked to teammates.
constexpr bool related(std::uint8_t flags) { return flags != 0; }

}  // namespace velmoran::modules::damage
