#pragma once
// The one system through which clients use teams. Each tick it applies every
// player's team requests to the team manager (create, join, approve, decline,
// leave, kick, navigation points), answers the member and team list requests,
// turns the manager's change log into notices for the players concerned, and
// keeps every player's TeamComponent in line with the manager so that team
// id, name and admin flag reach the clients through replication.
//
// Refused requests (a taken or empty name, not the admin, an unknown team or
// request, a name over 128 bytes, a second team within kTeamCreationPause of
// game time) are dropped without an answer. A request that changes nothing
// sends nothing: the team map is asked for again only when a point was added
// or removed. In the trade, solo and battle-royale modes the system does
// nothing at all.
#include <cstdint>
#include <string_view>
#include <unordered_map>

#include "core/ecs/event_channel.h"
#include "core/ecs/system.h"
#include "core/gameworld/resources.h"
#include "modules/gamemode/components.h"
#include "modules/id/components.h"
#include "modules/id/entity_table.h"
#include "modules/network/components.h"
#include "modules/network/shared_frames.h"
#include "modules/teams/components.h"

namespace velmoran::modules::teams {

class TeamManagementSystem {
 public:
  static constexpr std::string_view name = "team_management";
  static constexpr std::string_view timer_name = "TeamManagementSystem";
  using Reads = ecs::Types<NameComponent, id::IdComponent, id::EntityTable, gamemode::GameModeResource,
                           network::NetworkCodec, core::gameworld::Time>;

  // Seconds of game time after a player created a team before it may create
  // another: each creation is told to every client, with its removal.
  static constexpr double kTeamCreationPause = 5.0;
  using Writes = ecs::Types<TeamManager, TeamComponent, network::NetworkComponent, network::SharedFrames,
                            network::NetworkBroadcastQueue, ecs::EventChannel<TeamNavigationUpdateEvent>,
                            core::gameworld::PerfStatistics>;

  // Puts a fresh, empty team manager into the world.
  void setup(ecs::World& world);
  void run(ecs::World& world);

 private:
  void handle_requests(ecs::World& world);
  void send_notices(ecs::World& world);
  void update_team_components(ecs::World& world);

  // Player id to the game time of its last team creation, within the pause.
  std::unordered_map<std::uint64_t, double> created_at_;
};

}  // namespace velmoran::modules::teams
