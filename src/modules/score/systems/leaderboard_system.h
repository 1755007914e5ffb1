#pragma once
// Keeps players informed about scores: every tick a player whose score
// changed gets it privately (`ScoreComponentRepl`) and the change is reported
// to the quests (`QuestEvent` of the score kind); once a second the players
// are ranked, the top ten go to every connection (`Leaderboard`) and every
// ranked player gets its own place (`LeaderboardRank`).
//
// Ranked are the entities with a score, a name, an id, a connection and a
// skill tree; anything else (creatures, buildings, a player still without an
// id) is left out of the ranking but still gets its own score.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "core/ecs/entity.h"
#include "core/ecs/event_channel.h"
#include "core/ecs/system.h"
#include "core/gameworld/resources.h"
#include "modules/id/components.h"
#include "modules/network/components.h"
#include "modules/progression/components.h"
#include "modules/score/components.h"
#include "modules/score/ranking.h"
#include "modules/teams/components.h"

namespace velmoran::modules::score {

class ReplicationScoreSystem {
 public:
  static constexpr std::string_view name = "leaderboard_system";
  static constexpr std::string_view timer_name = "ReplicationScoreSystem";
  static constexpr std::string_view pass_timer_name = "ReplicationScoreSystemInternal";
  // Players ranked in the broadcast list; ranks below it are still sent.
  static constexpr std::size_t kTopCount = 10;

  using Reads = ecs::Types<teams::NameComponent, id::IdComponent, progression::SkillTreeComponent,
                           core::gameworld::Time>;
  using Writes = ecs::Types<ScoreComponent, network::NetworkComponent, network::NetworkBroadcastQueue,
                            ecs::EventChannel<progression::QuestEvent>, core::gameworld::PerfStatistics>;

  // The quest kind that reports a player's current score (`count`).
  static constexpr std::uint8_t kQuestScoreKind = 10;

  void run(ecs::World& world);

 private:
  void send_changed_scores(ecs::World& world);
  void leaderboard_pass(ecs::World& world);

  // Seconds until the next pass; the overshoot past zero is dropped.
  double remaining_ = 1.0;
  double interval_ = 1.0;
};

}  // namespace velmoran::modules::score
