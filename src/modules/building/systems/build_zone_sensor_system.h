#pragma once
// Tells each player which build zones cover it: the tag numbers of the zones
// whose radius reaches the player's position, each once, in ascending order,
// written into its BuildZoneSensorComponent only when they change.
#include <string_view>

#include "core/ecs/system.h"
#include "core/gameworld/resources.h"
#include "modules/building/components.h"
#include "modules/transform/components.h"

namespace velmoran::modules::building {

class BuildZoneSensorSystem {
 public:
  static constexpr std::string_view name = "build_zone_sensor_system";
  static constexpr std::string_view timer_name = "BuildZoneSensorSystem";
  using Reads = ecs::Types<BuildZoneComponent, TransformComponent>;
  using Writes = ecs::Types<BuildZoneSensorComponent, core::gameworld::PerfStatistics>;
  using RunsIfAny = ecs::Types<BuildZoneSensorComponent>;

  void run(ecs::World& world);
};

}  // namespace velmoran::modules::building
