#pragma once
// The team manager as the relation test asks it (hierarchy::TeamRelations):
//
//   const teams::TeamManagerRelations teams(world.try_fetch<teams::TeamManager>());
//   const auto data = hierarchy::EntityRelationData::from(world, &teams);
//
// Without a manager (a world built without teams) nobody is in a team.
#include <cstdint>
#include <optional>

#include "modules/hierarchy/relation_data.h"
#include "modules/teams/components.h"

namespace velmoran::modules::teams {

class TeamManagerRelations final : public hierarchy::TeamRelations {
 public:
  explicit TeamManagerRelations(const TeamManager* manager) : manager_(manager) {}

  bool same_team(std::uint64_t a, std::uint64_t b) const override {
    return manager_ != nullptr && manager_->are_teammates(a, b);
  }
  std::optional<std::uint64_t> team_leader_of(std::uint64_t id) const override {
    if (manager_ == nullptr) return std::nullopt;
    const std::optional<std::uint64_t> team = manager_->team_of(id);
    return team ? manager_->team_admin(*team) : std::nullopt;
  }

 private:
  const TeamManager* manager_;
};

}  // namespace velmoran::modules::teams
