#pragma once
// Records of the social layer that other subsystems read: an entity's display
// name and the team memberships. The team subsystem that creates, fills and
// inserts the team manager comes later; until then the world holds none and
// readers treat its absence as "nobody is in a team".
#include <cstdint>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "core/ecs/component.h"
#include "modules/transform/replicated_field.h"

namespace velmoran::modules::teams {

// The display name; writes go through `name.set`, which raises the change
// flag so that a name given or changed after the entity came into view
// reaches its viewers.
struct NameComponent {
  static constexpr auto ecs_storage = ecs::StorageKind::dense;
  ReplicatedField<std::string> name;
};

// A player's team membership as the clients see it; kept in line with the
// team manager. A new player is in no team, every field unset.
struct TeamComponent {
  static constexpr auto ecs_storage = ecs::StorageKind::sparse;

  ReplicatedField<std::optional<std::uint64_t>> team_id;
  ReplicatedField<std::optional<std::string>> team_name;
  // The player is the first member of its team.
  ReplicatedField<bool> is_admin;
};

// World resource: who is in which team. Players and teams are named by their
// 64-bit ids (a player's IdComponent id, the team's own number).
struct TeamManager {
  // Player id to the id of the team the player is in.
  std::unordered_map<std::uint64_t, std::uint64_t> member_to_team;
  // Team id to its members' player ids in the team's member order; the first
  // member is the team's admin.
  std::unordered_map<std::uint64_t, std::vector<std::uint64_t>> members;
  // Team id to the team's name.
  std::unordered_map<std::uint64_t, std::string> team_names;

  // A copy of the team's member ids, or nothing for an unknown team.
  std::optional<std::vector<std::uint64_t>> team_members(std::uint64_t team) const {
    auto it = members.find(team);
    if (it == members.end()) return std::nullopt;
    return it->second;
  }
};

}  // namespace velmoran::modules::teams
