#pragma once
// `interact_electric`: each switch request (kind 7) whose target is alive and
// is an electrical part flips the part's `enabled` (both of its flags raised)
// and marks the part's state as changed for the electricity network.
#include <string_view>

#include "core/ecs/event_channel.h"
#include "core/ecs/system.h"
#include "core/gameworld/resources.h"
#include "modules/environment/components.h"
#include "modules/interaction/components.h"
#include "modules/interact/requests.h"

namespace velmoran::modules::interact {

class InteractSwitchElectricStateSystem {
 public:
  static constexpr std::string_view name = "interact_electric";
  static constexpr std::string_view timer_name = "InteractSwitchElectricStateSystem";
  using Reads = ecs::Types<>;
  using Writes = ecs::Types<ecs::EventChannel<interaction::InteractRequestEvent>, environment::ElectricalComponent,
                            core::gameworld::PerfStatistics>;
  using RunsIfAny = ecs::Types<ecs::EventChannel<interaction::InteractRequestEvent>>;

  void setup(ecs::World& world) { requests_.open(world); }
  void run(ecs::World& world);

 private:
  KindRequests<interaction::InteractKind::ElectricSwitch> requests_;
};

}  // namespace velmoran::modules::interact
