#pragma once
// While more players are in the game than the server's connections limit,
// restores the full health of one of them, picked at random, every tick.
#include <string_view>
#include <vector>

#include "core/ecs/entity.h"
#include "core/ecs/system.h"
#include "core/gameworld/resources.h"
#include "entities/components.h"
#include "modules/health/components.h"
#include "modules/network/components.h"
#include "modules/network/server_info.h"

namespace velmoran::modules::network {

class LimitPrivatePlayersSystem {
 public:
  static constexpr std::string_view name = "limit_private_players";
  static constexpr std::string_view timer_name = "LimitPrivatePlayersSystem";
  using Reads = ecs::Types<entities::EntityTypeComponent, NetworkComponent, SharedServerInfo>;
  using Writes = ecs::Types<health::HealthComponent, core::gameworld::PerfStatistics>;
  using RunsIfAny = ecs::Types<NetworkComponent>;

  void run(ecs::World& world);

 private:
  std::vector<ecs::Entity> players_;  // reused from run to run
};

}  // namespace velmoran::modules::network
