#pragma once
// Refreshes the shared metric set once per tick: connected clients and
// players from the server information, the loads of the recent ticks from
// `Health`, and the running counts of authorisations, publish/subscribe
// traffic, connections and disconnections, and the process's heap
// allocations where it counts them. The event readers are registered
// on the first run, so events written before it are never counted.
#include <string_view>

#include "core/ecs/event_channel.h"
#include "core/ecs/system.h"
#include "core/gameworld/resources.h"
#include "modules/accounts/components.h"
#include "modules/authentication/components.h"
#include "modules/metricset/components.h"
#include "modules/network/components.h"
#include "modules/network/server_info.h"

namespace velmoran::modules::metricset {

class MetricSetSystem {
 public:
  static constexpr std::string_view name = "metricset";
  static constexpr std::string_view timer_name = "MetricSetSystem";
  using Reads = ecs::Types<SharedMetricSet, network::SharedServerInfo, core::gameworld::Health>;
  // The channels are written only to register the readers on the first run.
  using Writes = ecs::Types<ecs::EventChannel<authentication::AuthorizedEvent>,
                            ecs::EventChannel<accounts::PubSubIncomingEvent>,
                            ecs::EventChannel<accounts::PubSubOutcomingEvent>,
                            ecs::EventChannel<network::ConnectedEvent>, ecs::EventChannel<network::DisconnectedEvent>,
                            core::gameworld::PerfStatistics>;

  void run(ecs::World& world);

 private:
  ecs::ReaderId auth_reader_;
  ecs::ReaderId pubsub_incoming_reader_;
  ecs::ReaderId pubsub_outcoming_reader_;
  ecs::ReaderId connected_reader_;
  ecs::ReaderId disconnected_reader_;
};

}  // namespace velmoran::modules::metricset
