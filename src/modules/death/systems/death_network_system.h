#pragma once
// The death of a connected player: the client keeps its connection. The dead
// player entity is deleted and a fresh spectator takes over the client's
// network state, account link, badge, id and pending disconnection; the
// client's first message is PlayerDespawn with the statistics of the ended
// life. The player's saved inventory is removed from the store (outside the
// pvp and battle-royale modes), its statistics go to the lifetime statistics
// and the server's player count drops. A player already deleted in the tick
// (its client's final quit came first) is left to that deletion: its client
// has gone, so no spectator takes its place.
#include <optional>
#include <string_view>

#include "core/ecs/event_channel.h"
#include "core/ecs/system.h"
#include "core/gameworld/resources.h"
#include "entities/components.h"
#include "modules/accounts/components.h"
#include "modules/authentication/components.h"
#include "modules/authentication/repository.h"
#include "modules/authentication/repository_queue.h"
#include "modules/death/components.h"
#include "modules/building/components.h"
#include "modules/hierarchy/components.h"
#include "modules/id/entity_table.h"
#include "modules/teams/components.h"
#include "modules/gamemode/components.h"
#include "modules/id/components.h"
#include "modules/network/components.h"
#include "modules/network/server_info.h"
#include "modules/stats/components.h"
#include "modules/transform/components.h"

namespace velmoran::modules::death {

class DeathNetworkSystem {
 public:
  static constexpr std::string_view name = "death_network_system";
  static constexpr std::string_view timer_name = "DeathNetworkSystem";
  using Reads = ecs::Types<ecs::EventChannel<DeathEvent>, entities::EntityTypeComponent, TransformComponent,
                           id::IdComponent, accounts::AmplitudeComponent, authentication::BadgeComponent,
                           gamemode::GameModeResource, authentication::RepositoryChannel, id::EntityTable,
                           building::BuildingsConfiguration, building::ScaffoldComponent>;
  using Writes = ecs::Types<core::gameworld::PerfStatistics, network::NetworkComponent, network::SharedServerInfo,
                            teams::TeamManager,
                            network::DelayedDisconnects, stats::StatisticsData,
                            ecs::EventChannel<authentication::AddGlobalStatisticEvent>,
                            authentication::AuthenticationComponent, authentication::AuthCache,
                            hierarchy::ChildComponent, hierarchy::ParentComponent>;

  void setup(ecs::World& world);
  void run(ecs::World& world);

  // Removals of saved inventories that the full repository queue refused;
  // they go first in the next run.
  std::size_t waiting_requests() const { return waiting_.size(); }

 private:
  void hand_over(ecs::World& world, ecs::Entity dead);
  void send(ecs::World& world, authentication::RepositoryRequest request);

  std::optional<ecs::ReaderId> deaths_;
  authentication::RepositoryBacklog waiting_;
};

}  // namespace velmoran::modules::death
