#pragma once
// Takes the first three build requests of each client in a tick. A request
// whose x, y or angle is not finite or whose build_type names no entity kind
// is dropped without an answer; the position of a taken one is snapped by the
// building's build mode (none configured: as sent).
#include <string_view>

#include "core/ecs/system.h"
#include "core/gameworld/resources.h"
#include "modules/building/components.h"
#include "modules/network/components.h"

namespace velmoran::modules::building {

// The side of a build tile in world units.
inline constexpr double kBuildTile = 1.28;

// One coordinate snapped by the mode: "tile" gives the centre of its tile,
// floor(c / 1.28) * 1.28 + 0.64; "subtile" the nearest multiple of 1.28 (a
// half step away from zero); "free" the value itself.
float snap_coordinate(float c, BuildMode mode);

class BuildSystemNetworkInput {
 public:
  static constexpr std::string_view name = "build_input";
  static constexpr std::string_view timer_name = "BuildSystemNetworkInput";
  static constexpr std::size_t kRequestsPerTick = 3;
  using Reads = ecs::Types<BuildingsConfiguration>;
  using Writes = ecs::Types<network::NetworkComponent, BuilderComponent, core::gameworld::PerfStatistics>;
  using RunsIfAny = ecs::Types<network::NetworkComponent>;

  void run(ecs::World& world);
};

}  // namespace velmoran::modules::building
