/*
 * Adds up game time, takes its whole seconds off each builder's suspect count, then tests what is
 * left, so a player above the threshold gets a kick event on every run.
 */
#include "modules/building/systems/AnticheatSuspectBuildRequestsSystem.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "core/ecs/join.h"
#include "core/gameworld/system_registry.h"

namespace velmoran::modules::building {

void AnticheatSuspectBuildRequestsSystem::run(ecs::World& world) {
  core::gameworld::timed_run(world, timer_name, [&] {
    elapsed_ += world.fetch<core::gameworld::Time>().delta;
    const double whole = std::floor(std::max(elapsed_, 0.0));
    // The fraction is carried over: 0.7 stored plus a delta of 0.6 is 1.3, so one second is used
    // and 0.3 stays.
    elapsed_ -= whole;
    const auto seconds = static_cast<std::uint64_t>(std::min(whole, 4294967295.0));
    auto& kicks = world.fetch_mut<ecs::EventChannel<network::KickEvent>>();
    ecs::join(world.entities(), world.write<BuilderComponent>()).each([&](ecs::Entity player, BuilderComponent& builder) {
      if (builder.suspect_build_requests == 0) return;
      // Capped at the count itself, as the unsigned subtraction would otherwise wrap.
      builder.suspect_build_requests -= static_cast<std::uint32_t>(
          std::min<std::uint64_t>(seconds, builder.suspect_build_requests));
      if (builder.suspect_build_requests > kKickAbove) kicks.write(network::kick(player, std::string(kKickReason)));
    });
  });
}

}  // namespace velmoran::modules::building
