#pragma once
// Kicks a client that keeps asking for traps it may not build: each trap
// request that the limit or game-mode check refuses raises the player's
// count, which goes down by one every second of game time; while the count
// is above 1000 the client is kicked with the reason "ASBR".
#include <cstdint>
#include <string_view>

#include "core/ecs/event_channel.h"
#include "core/ecs/system.h"
#include "core/gameworld/resources.h"
#include "modules/building/components.h"
#include "modules/network/components.h"

namespace velmoran::modules::building {

class AnticheatSuspectBuildRequestsSystem {
 public:
  static constexpr std::string_view name = "AnticheatSuspectBuildRequestsSystem";
  static constexpr std::string_view timer_name = "AnticheatSuspectBuildRequestsSystem";
  static constexpr std::uint32_t kKickAbove = 1000;
  static constexpr std::string_view kKickReason = "ASBR";
  using Reads = ecs::Types<core::gameworld::Time>;
  using Writes = ecs::Types<BuilderComponent, ecs::EventChannel<network::KickEvent>, core::gameworld::PerfStatistics>;

  explicit AnticheatSuspectBuildRequestsSystem(double elapsed = 0.0) : elapsed_(elapsed) {}

  void run(ecs::World& world);

 private:
  double elapsed_;  // game seconds towards the next decrease
};

}  // namespace velmoran::modules::building
