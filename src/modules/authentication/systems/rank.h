#pragma once
// Ranks: the level and experience kept in the account. The best progress the
// user's entities reached is reported to the repository every
// `server.rank_sync_timeout` seconds (at most one report in flight per user);
// the answer moves the cached rank, tells the user's clients with
// `RankUpdated` and announces every newly reached level that has unlocks. At
// a login the client learns its rank and everything it unlocked is unlocked
// again. A server that stops sends every user's progress left to report, as
// the end of a session does, before the store finishes its writes.
#include <cstdint>
#include <optional>
#include <string_view>

#include "core/argconfig/config.h"
#include "core/deserializeable/rank_settings.h"
#include "core/ecs/event_channel.h"
#include "core/ecs/system.h"
#include "core/gameworld/resources.h"
#include "modules/authentication/components.h"
#include "modules/authentication/unlocks.h"
#include "modules/network/components.h"

namespace velmoran::modules::authentication {

inline constexpr std::string_view kRankLogTarget = "velmoran::modules::authentication::rank";

// Sends the report of every cached user that has progress to report (see
// take_rank_report) through `backlog`.
void send_rank_progress(AuthCache& cache, RepositoryBacklog& backlog, const RepositorySender& sender);
// The same with each user's last report (take_last_rank_report): for a
// server that stops, which ends every session at once.
void send_last_rank_progress(AuthCache& cache, RepositoryBacklog& backlog, const RepositorySender& sender);

class RankSystem {
 public:
  static constexpr std::string_view name = "rank";
  static constexpr std::string_view timer_name = "RankSystem";
  using Reads = ecs::Types<ecs::EventChannel<AuthorizedEvent>, ResponseQueue, UnlockedRecipesConfiguration,
                           RepositoryChannel, core::gameworld::Time>;
  using Writes = ecs::Types<AuthCache, AuthenticationComponent, network::NetworkComponent,
                            ecs::EventChannel<UnlockedRecipesEvent>, ecs::EventChannel<CheckUnlockedRecipesEvent>,
                            core::gameworld::PerfStatistics>;

  explicit RankSystem(const Config& config);
  explicit RankSystem(RankSettings settings);

  // Also registers the rank reports of a stopping server as a termination step.
  void setup(ecs::World& world);
  void run(ecs::World& world);
  // A stopping server's reports: every user's progress left to report.
  void report_before_stop(ecs::World& world);

  // The experience the rank formula gives for `level`; none (and an error
  // line) when it can't be evaluated.
  std::optional<std::int32_t> next_level_exp(std::int32_t level) const;

  const RepositoryBacklog& waiting() const { return waiting_; }

 private:
  void apply_logins(ecs::World& world);
  void apply_answers(ecs::World& world);

  RankSettings settings_;
  std::optional<ecs::ReaderId> logins_;
  RepositoryBacklog waiting_;
};

}  // namespace velmoran::modules::authentication
