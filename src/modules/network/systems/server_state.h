#pragma once
// Applies the server state changes of the tick (publish/subscribe messages
// under "server_state", then status posts carrying the server's secret) and
// broadcasts the text to every client, once per change.
#include <optional>
#include <string_view>

#include "core/argconfig/server_settings.h"
#include "core/ecs/event_channel.h"
#include "core/ecs/system.h"
#include "core/gameworld/resources.h"
#include "core/gameworld/web_command.h"
#include "modules/accounts/components.h"
#include "modules/network/components.h"
#include "modules/serverstate/components.h"

namespace velmoran::modules::network {

class ServerStateSystem {
 public:
  static constexpr std::string_view name = "server_state";
  static constexpr std::string_view timer_name = "ServerStateSystem";
  using Reads = ecs::Types<ecs::EventChannel<accounts::PubSubIncomingEvent>, core::web_command::WebCommandQueue,
                           SecretAuthKey>;
  using Writes = ecs::Types<serverstate::ServerStateResource, NetworkBroadcastQueue, core::gameworld::PerfStatistics>;

  void setup(ecs::World& world);
  void run(ecs::World& world);

 private:
  // Opened on the first run: messages sent before it are not seen.
  std::optional<ecs::ReaderId> pubsub_reader_;
};

}  // namespace velmoran::modules::network
