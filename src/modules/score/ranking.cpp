#include "modules/score/ranking.h"

#include <algorithm>

#include "core/ecs/join.h"
#include "modules/id/components.h"
#include "modules/network/components.h"
#include "modules/progression/components.h"
#include "modules/score/components.h"
#include "modules/teams/components.h"

namespace velmoran::modules::score {

void sort_leaderboard(std::vector<LeaderboardEntry>& entries) {
  std::stable_sort(entries.begin(), entries.end(), [](const LeaderboardEntry& a, const LeaderboardEntry& b) {
    if (a.score != b.score) return a.score > b.score;
    // False both ways for a NaN: such entries stay in collection order.
    return a.survival_start < b.survival_start;
  });
}

std::vector<LeaderboardEntry> rank_players(ecs::World& world) {
  std::vector<LeaderboardEntry> entries;
  ecs::join(world.entities(), world.read<ScoreComponent>(), world.read<teams::NameComponent>(),
            world.read<id::IdComponent>(), world.read<network::NetworkComponent>(),
            world.read<progression::SkillTreeComponent>())
      .each([&](ecs::Entity entity, const ScoreComponent& score, const teams::NameComponent& name,
                const id::IdComponent& id, const network::NetworkComponent& network,
                const progression::SkillTreeComponent& skill) {
        entries.push_back(LeaderboardEntry{name.name.value, entity, id.id, network.survival_start, signed_score(score),
                                           skill.current_level.value});
      });
  sort_leaderboard(entries);
  return entries;
}

}  // namespace velmoran::modules::score
