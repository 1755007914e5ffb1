#pragma once
// Broadcasts the server state text to every client, once per change.
#include <string_view>

#include "core/ecs/system.h"
#include "core/gameworld/resources.h"
#include "modules/network/components.h"
#include "modules/serverstate/components.h"

namespace velmoran::modules::network {

class ServerStateSystem {
 public:
  static constexpr std::string_view name = "server_state";
  static constexpr std::string_view timer_name = "ServerStateSystem";
  using Writes = ecs::Types<serverstate::ServerStateResource, NetworkBroadcastQueue, core::gameworld::PerfStatistics>;

  void setup(ecs::World& world);
  void run(ecs::World& world);
};

}  // namespace velmoran::modules::network
