#pragma once
// Turns the players' `InputMsg` messages of the tick into their input state
// (movement, look, primary action), stamps their last activity, and keeps the
// time for which a movement has been held steady.
#include <string_view>

#include "core/ecs/system.h"
#include "core/gameworld/resources.h"
#include "modules/activity/components.h"
#include "modules/buff/components.h"
#include "modules/character/components.h"
#include "modules/network/components.h"

namespace velmoran::modules::network {

class NetworkInputSystem {
 public:
  static constexpr std::string_view name = "network_input";
  static constexpr std::string_view timer_name = "NetworkInputSystem";
  using Reads = ecs::Types<NetworkComponent, buff::BuffComponent, core::gameworld::Time>;
  using Writes =
      ecs::Types<character::InputComponent, activity::ActivityComponent, core::gameworld::PerfStatistics>;
  using RunsIfAny = ecs::Types<NetworkComponent>;

  void run(ecs::World& world);
};

}  // namespace velmoran::modules::network
