#pragma once
// The world's side of the entity relation test (core/gameworld/entity_relation.h):
// parent links from the ChildComponent storage, ids from the EntityTable and
// team membership from whoever keeps the teams.
//
//   const auto data = hierarchy::EntityRelationData::from(world, teams);
//   if (core::gameworld::entity_relation(data, attacker, target) != 0) ...
#include <cstdint>
#include <optional>

#include "core/ecs/world.h"
#include "core/gameworld/entity_relation.h"
#include "modules/hierarchy/components.h"
#include "modules/id/entity_table.h"

namespace velmoran::modules::hierarchy {

// Team membership as the relation test asks it.
class TeamRelations {
 public:
  virtual ~TeamRelations() = default;
  // Both ids are members of one team.
  virtual bool same_team(std::uint64_t a, std::uint64_t b) const = 0;
  // The first member of the team of `id`, when `id` is in a team with members.
  virtual std::optional<std::uint64_t> team_leader_of(std::uint64_t id) const = 0;
};

struct EntityRelationData {
  const ecs::Storage<ChildComponent>& children;
  const id::EntityTable& table;
  const TeamRelations* teams = nullptr;  // without teams, only equal ids are teammates

  static EntityRelationData from(const ecs::World& world, const TeamRelations* teams = nullptr) {
    return EntityRelationData{world.read<ChildComponent>(), world.fetch<id::EntityTable>(), teams};
  }

  std::optional<ecs::Entity> parent_of(ecs::Entity e) const {
    const ChildComponent* link = children.get(e);  // nothing for a dead entity
    return link ? std::optional(link->parent) : std::nullopt;
  }
  std::optional<std::uint64_t> id_of(ecs::Entity e) const { return table.id_of(e); }
  bool are_teammates(std::uint64_t a, std::uint64_t b) const { return a == b || (teams && teams->same_team(a, b)); }
  std::optional<std::uint64_t> team_leader_of(std::uint64_t id) const {
    return teams ? teams->team_leader_of(id) : std::nullopt;
  }
};

}  // namespace velmoran::modules::hierarchy
