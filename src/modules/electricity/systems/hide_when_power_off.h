#pragma once
// Parts hidden while unpowered (`hide_when_power_off`): for each power change
// of a part marked HideWhenPowerOffComponent that has a replication
// controller, the part is sent to every client while energized and only to
// its owner's team while not. A gone entity is skipped. Runs right after
// `electricity`.
#include <string_view>

#include "core/ecs/event_channel.h"
#include "core/ecs/system.h"
#include "core/gameworld/resources.h"
#include "modules/electricity/components.h"
#include "modules/replication/components.h"

namespace velmoran::modules::electricity {

class HideWhenPowerOffSystem {
 public:
  static constexpr std::string_view name = "hide_when_power_off";
  static constexpr std::string_view timer_name = "HideWhenPowerOffSystem";
  using Reads =
      ecs::Types<ElectricalComponent, HideWhenPowerOffComponent, ecs::EventChannel<ElectricalPowerChangedEvent>>;
  using Writes = ecs::Types<replication::ReplicationControllerComponent, core::gameworld::PerfStatistics>;
  using RunsIfAny = ecs::Types<ecs::EventChannel<ElectricalPowerChangedEvent>>;

  void setup(ecs::World& world);
  void run(ecs::World& world);

 private:
  ecs::ReaderId reader_;
};

}  // namespace velmoran::modules::electricity
