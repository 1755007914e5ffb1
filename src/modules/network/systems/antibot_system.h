#pragma once
// Kicks clients that behave like bots: a craft request for nothing (count 0,
// which no real client sends) and a spectator that stopped pinging for more
// than a minute. Also notes each client's latest ping.
#include <string_view>

#include "core/ecs/event_channel.h"
#include "core/ecs/system.h"
#include "core/gameworld/resources.h"
#include "entities/components.h"
#include "modules/network/components.h"

namespace velmoran::modules::network {

class AntibotSystem {
 public:
  static constexpr std::string_view name = "antibot_system";
  static constexpr std::string_view timer_name = "AntibotSystem";
  using Reads = ecs::Types<entities::EntityTypeComponent, core::gameworld::Time>;
  using Writes =
      ecs::Types<NetworkComponent, ecs::EventChannel<KickEvent>, core::gameworld::PerfStatistics>;
  using RunsIfAny = ecs::Types<NetworkComponent>;

  void run(ecs::World& world);
};

// Seconds of game time a spectator may go without a ping.
inline constexpr double kSpectatorPingTimeout = 60.0;

}  // namespace velmoran::modules::network
