#pragma once
// The team map: every team's members (position, player and admin flags,
// colour) and its named points, sent to the team's connected members as one
// TeamNavigationData frame per team. All teams go out whenever more than
// `teamnavigation.interval` seconds of game time have passed since they last
// did; in between, only the teams the team management system named in a
// TeamNavigationUpdateEvent (their points changed), each once however many
// updates named it.
#include <optional>
#include <cstdint>
#include <string_view>
#include <vector>

#include "core/argconfig/config.h"
#include "core/ecs/event_channel.h"
#include "core/ecs/system.h"
#include "core/gameworld/resources.h"
#include "entities/components.h"
#include "modules/accounts/components.h"
#include "modules/id/entity_table.h"
#include "modules/network/components.h"
#include "modules/teams/components.h"
#include "modules/transform/components.h"

namespace velmoran::modules::teams {

class TeamNavigationSystem {
 public:
  static constexpr std::string_view name = "team_navigation";
  static constexpr std::string_view timer_name = "TeamNavigationSystem";
  using Reads = ecs::Types<TeamManager, core::gameworld::Time, id::EntityTable, TransformComponent,
                           entities::EntityTypeComponent, accounts::AppearanceComponent, network::NetworkCodec>;
  using Writes = ecs::Types<ecs::EventChannel<TeamNavigationUpdateEvent>, network::NetworkBroadcastQueue,
                            core::gameworld::PerfStatistics>;

  TeamNavigationSystem() = default;
  // `teamnavigation.interval`; 0 when missing or not a number.
  explicit TeamNavigationSystem(const Config& config);

  void setup(ecs::World& world);
  void run(ecs::World& world);

  double interval() const { return interval_; }

 private:
  void send_team(ecs::World& world, std::uint64_t team);

  std::optional<ecs::ReaderId> reader_;
  double interval_ = 0.0;
  double last_update_ = 0.0;
  // The teams sent in this run's updates.
  std::vector<std::uint64_t> sent_;
};

}  // namespace velmoran::modules::teams
