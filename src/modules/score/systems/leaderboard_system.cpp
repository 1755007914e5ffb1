#include "modules/score/systems/leaderboard_system.h"

#include <algorithm>
#include <unordered_map>
#include <utility>

#include "core/ecs/join.h"
#include "core/gameworld/system_registry.h"
#include "modules/network/protos/generated.msg.h"
#include "modules/network/protos/main.msg.h"

namespace velmoran::modules::score {

void ReplicationScoreSystem::run(ecs::World& world) {
  core::gameworld::timed_run(world, timer_name, [&] {
    send_changed_scores(world);
    remaining_ -= world.fetch<core::gameworld::Time>().delta;
    if (remaining_ < 0.0) {
      remaining_ = interval_;
      core::gameworld::timed_run(world, pass_timer_name, [&] { leaderboard_pass(world); });
    }
  });
}

void ReplicationScoreSystem::send_changed_scores(ecs::World& world) {
  auto& quests = world.fetch_mut<ecs::EventChannel<progression::QuestEvent>>();
  ecs::join(world.entities(), world.write<network::NetworkComponent>(), world.write<ScoreComponent>())
      .each([&](ecs::Entity entity, network::NetworkComponent& network, ScoreComponent& score) {
        if (!score.score.dirty) return;
        // The wire form is unsigned: a negative score goes out as its 32 bits.
        protos::ScoreComponentRepl message;
        message.score = protos::UInt32Value(score.score.value);
        network::queue_message(network, std::move(message));
        score.score.dirty = false;
        // The quest's count holds the score's 32 bits, as the score does.
        quests.write(progression::QuestEvent{.entity = entity, .count = score.score.value, .kind = kQuestScoreKind});
      });
}

void ReplicationScoreSystem::leaderboard_pass(ecs::World& world) {
  const auto& names = world.read<teams::NameComponent>();
  const auto& skills = world.read<progression::SkillTreeComponent>();
  std::vector<LeaderboardEntry> entries = rank_players(world);

  if (!entries.empty()) {
    std::unordered_map<ecs::Entity, std::uint32_t, ecs::EntityHash> places;
    for (std::size_t i = 0; i < entries.size(); ++i) places.emplace(entries[i].entity, static_cast<std::uint32_t>(i));
    ecs::join(world.entities(), world.write<network::NetworkComponent>(), world.read<ScoreComponent>(), names, skills)
        .each([&](ecs::Entity entity, network::NetworkComponent& network, const ScoreComponent& score,
                  const teams::NameComponent& name, const progression::SkillTreeComponent& skill) {
          const auto place = places.find(entity);
          if (place == places.end()) return;
          // Name, score and level as they are now, not as collected.
          protos::LeaderboardRank rank;
          rank.rank = place->second;
          rank.nickname = name.name.value;
          rank.score = signed_score(score);
          rank.skill_level = skill.current_level.value;
          network::queue_message(network, std::move(rank));
        });
  }

  if (entries.size() > kTopCount) entries.resize(kTopCount);
  protos::Leaderboard board;
  for (LeaderboardEntry& entry : entries) {
    board.ids.push_back(entry.id);
    board.names.push_back(std::move(entry.name));
    board.scores.push_back(entry.score);
    board.skill_levels.push_back(entry.skill_level);
  }
  world.fetch_mut<network::NetworkBroadcastQueue>().push(network::BroadcastToAll{},
                                                         protos::make_message(std::move(board)));
}

}  // namespace velmoran::modules::score
