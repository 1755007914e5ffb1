/*
 * Moves build requests from the network into each player's builder, checking them and snapping
 * their position on the way. Because the snapping is done here, the later checks and the placement
 * work on the same final position.
 */
#include "modules/building/systems/build_input.h"

#include <cmath>
#include <limits>
#include <optional>

#include "core/gameworld/system_registry.h"
#include "modules/crafting/systems/request_intake.h"
#include "modules/network/protos/build.msg.h"

namespace velmoran::modules::building {

float snap_coordinate(float c, BuildMode mode) {
  switch (mode) {
    case BuildMode::tile:
      // floor keeps negative values in their own tile: -0.5 gives -1.28 + 0.64 = -0.64, where
      // cutting off the fraction would give 0.64.
      return static_cast<float>(std::floor(c / kBuildTile) * kBuildTile + kBuildTile / 2.0);
    case BuildMode::subtile:
      return static_cast<float>(std::round(c / kBuildTile) * kBuildTile);
    case BuildMode::free:
      break;
  }
  return c;
}

void BuildSystemNetworkInput::run(ecs::World& world) {
  core::gameworld::timed_run(world, timer_name, [&] {
    const auto* buildings = world.try_fetch<BuildingsConfiguration>();
    crafting::take_requests<protos::InputBuildRequest, BuilderComponent>(
        world, kRequestsPerTick,
        [&](ecs::Entity, network::NetworkComponent&, const protos::InputBuildRequest& m) -> std::optional<BuildRequest> {
          if (!std::isfinite(m.x) || !std::isfinite(m.y) || !std::isfinite(m.angle)) return std::nullopt;
          // Must come before the cast, which would turn 65537 into 1, a different kind number.
          if (m.build_type > std::numeric_limits<std::uint16_t>::max()) return std::nullopt;
          const auto kind = entities::entity_type_from_u16(static_cast<std::uint16_t>(m.build_type));
          if (!kind) return std::nullopt;
          const BuildingRecord* record = buildings == nullptr ? nullptr : buildings->find(*kind);
          // A kind without a record is still passed on, so that the type check can refuse it with
          // an answer.
          const BuildMode mode = record == nullptr ? BuildMode::free : record->mode;
          return BuildRequest{m.id, m.build_type, snap_coordinate(m.x, mode), snap_coordinate(m.y, mode), m.angle,
                              m.test_pass};
        });
  });
}

}  // namespace velmoran::modules::building
