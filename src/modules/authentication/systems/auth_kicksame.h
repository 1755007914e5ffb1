#pragma once
// One user id may have only one player on the server. Once a second of game
// time this looks for user ids with more than one player entity and kicks
// all of them; the user has to connect again.
#include <string_view>

#include "core/ecs/event_channel.h"
#include "core/ecs/system.h"
#include "core/gameworld/resources.h"
#include "entities/components.h"
#include "modules/authentication/components.h"
#include "modules/network/components.h"

namespace velmoran::modules::authentication {

class KickSameUserIdsSystem {
 public:
  static constexpr std::string_view name = "auth_kicksame";
  static constexpr std::string_view timer_name = "KickSameUserIdsSystem";
  using Reads = ecs::Types<AuthenticationComponent, entities::EntityTypeComponent, core::gameworld::Time>;
  using Writes = ecs::Types<ecs::EventChannel<network::KickEvent>, core::gameworld::PerfStatistics>;

  void run(ecs::World& world);

 private:
  // Game seconds between scans; the countdown is set back to it, not added
  // to, so scans are at least this far apart.
  double period_ = 1.0;
  double timer_ = 1.0;
};

}  // namespace velmoran::modules::authentication
