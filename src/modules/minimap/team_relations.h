#pragma once
// Team membership for the relation test, read from the TeamManager.
#include <cstdint>
#include <optional>

#include "modules/hierarchy/relation_data.h"
#include "modules/teams/components.h"

namespace velmoran::modules::minimap {

class TeamManagerRelations final : public hierarchy::TeamRelations {
 public:
  explicit TeamManagerRelations(const teams::TeamManager& teams) : teams_(teams) {}

  bool same_team(std::uint64_t a, std::uint64_t b) const override {
    const auto ta = teams_.member_to_team.find(a);
    const auto tb = teams_.member_to_team.find(b);
    return ta != teams_.member_to_team.end() && tb != teams_.member_to_team.end() && ta->second == tb->second;
  }
  std::optional<std::uint64_t> team_leader_of(std::uint64_t id) const override {
    const auto team = teams_.member_to_team.find(id);
    if (team == teams_.member_to_team.end()) return std::nullopt;
    const auto members = teams_.members.find(team->second);
    if (members == teams_.members.end() || members->second.empty()) return std::nullopt;
    return members->second.front();
  }

 private:
  const teams::TeamManager& teams_;
};

}  // namespace velmoran::modules::minimap
