#pragma once
// The ranking of players by score, shared by the leaderboard and the daily
// rewards. Ranked are the entities with a score, a name, an id, a connection
// and a skill tree: players with an id.
#include <cstdint>
#include <string>
#include <vector>

#include "core/ecs/entity.h"
#include "core/ecs/world.h"

namespace velmoran::modules::score {

// One ranked player, built anew for every pass.
struct LeaderboardEntry {
  std::string name;
  ecs::Entity entity;
  std::uint64_t id = 0;
  double survival_start = 0.0;
  std::int32_t score = 0;
  std::int32_t skill_level = 0;
};

// Stable: higher score first; among equal scores the smaller survival start
// (the longer survivor) first; survival starts that do not compare (NaN) count
// as equal, and fully equal entries keep their order.
void sort_leaderboard(std::vector<LeaderboardEntry>& entries);

// The ranked players (see above) in the leaderboard's order: the best first.
std::vector<LeaderboardEntry> rank_players(ecs::World& world);

}  // namespace velmoran::modules::score
