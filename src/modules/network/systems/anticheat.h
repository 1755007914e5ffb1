#pragma once
// A placeholder in the schedule between the shields and the damage filter:
// it holds the network components for writing and records its timing, and
// checks nothing.
#include <string_view>

#include "core/ecs/system.h"
#include "core/gameworld/resources.h"
#include "modules/network/components.h"

namespace velmoran::modules::network {

class AnticheatSystem {
 public:
  static constexpr std::string_view name = "anticheat";
  static constexpr std::string_view timer_name = "AnticheatSystem";
  using Writes = ecs::Types<NetworkComponent, core::gameworld::PerfStatistics>;
  using RunsIfAny = ecs::Types<NetworkComponent>;

  void run(ecs::World& world);
};

}  // namespace velmoran::modules::network
