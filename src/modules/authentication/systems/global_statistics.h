#pragma once
// A signed-in player's lifetime statistics. At login the user's stored totals
// ("stat") are asked for; the answer is kept under the player's id and shown to
// the client (`GlobalStatistics`). Each death adds the life's statistics to
// them, saves them and shows them again; the final quit (also that of a
// stopping server) adds the rest, saves them and drops them. The save of a
// player that plays on stores the totals with its life so far, and keeps the
// totals as they were. A player whose stored totals could not be read keeps
// none this session, so the stored text is never replaced by a new one that
// lacks it. The totals are kept by the player's id, which its entities keep
// from life to life: an answer that comes after the player spawned (its
// login entity is gone by then) still counts, for the id the login had.
#include <cstdint>
#include <optional>
#include <string_view>
#include <unordered_map>

#include "core/ecs/event_channel.h"
#include "core/ecs/system.h"
#include "core/gameworld/resources.h"
#include "modules/authentication/components.h"
#include "modules/id/components.h"
#include "modules/network/components.h"
#include "modules/stats/components.h"

namespace velmoran::modules::authentication {

// The name the totals are stored under.
inline constexpr std::string_view kStatisticsEntityName = "stat";

// What a "stat" answer gives: the stored totals, the empty record when nothing
// is stored, and none when the stored value could not be read or is no
// statistics record (the player then has no totals this session).
std::optional<stats::UserStatisticsData> stored_totals(const Outcome<std::string>& value);

class GlobalStatisticsSystem {
 public:
  static constexpr std::string_view name = "global_statistics";
  static constexpr std::string_view timer_name = "GlobalStatisticsSystem";
  // Delivery attempts (send passes) of the totals shown to a player, by its
  // id: after a death or a spawn its new entity may not be in the entity
  // table yet.
  static constexpr std::int32_t kAddressedMessagePasses = 10;

  using Reads = ecs::Types<ecs::EventChannel<AuthorizedEvent>, ecs::EventChannel<network::DisconnectedEvent>,
                           ecs::EventChannel<AddGlobalStatisticEvent>, ResponseQueue, RepositoryChannel, AuthCache,
                           AuthenticationComponent, id::IdComponent, core::gameworld::Time>;
  using Writes = ecs::Types<network::AddressedMessageQueue, core::gameworld::PerfStatistics>;
  // A save the store refused goes again this many seconds later, with the
  // user's latest totals: a stored "stat" text is never left behind.
  static constexpr double kRefusedSaveRetry = 1.0;

  // Also registers the save of the totals of the players a stopping server quits.
  void setup(ecs::World& world);
  void run(ecs::World& world);
  // The final quits of a stopping server, saved as at any final quit.
  void save_before_stop(ecs::World& world);

  // The loaded totals by player id (for tests and the benchmark).
  const std::unordered_map<std::uint64_t, stats::UserStatisticsData>& totals() const { return totals_; }
  std::size_t requests_waiting() const { return backlog_.size(); }

 private:
  void request_totals(ecs::World& world);
  void take_answers(ecs::World& world);
  void add_disconnects(ecs::World& world);
  void add_deaths(ecs::World& world);
  void save(const CachedUser& user, std::string text, const RepositorySender& sender);
  void take_save_answers(ecs::World& world);
  void resend_refused_saves(ecs::World& world);

  // The latest totals text saved for a user, while its saves are on their way
  // or one was refused.
  struct SaveInFlight {
    std::string session_token;
    std::string text;
    std::size_t in_flight = 0;
    std::optional<double> retry_at;  // `Time` total of the resend after a refusal
  };

  // The id of each login entity whose totals are asked for, until the answer.
  std::unordered_map<ecs::Entity, std::uint64_t> asked_;
  ecs::ReaderId authorized_reader_;
  ecs::ReaderId disconnected_reader_;
  ecs::ReaderId added_reader_;
  std::unordered_map<std::uint64_t, stats::UserStatisticsData> totals_;
  std::unordered_map<std::string, SaveInFlight> saves_;
  RepositoryBacklog backlog_;
};

}  // namespace velmoran::modules::authentication
