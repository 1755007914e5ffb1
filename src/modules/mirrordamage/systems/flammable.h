#pragma once
// `flammable`: every hit on a flammable entity, whatever its amounts and
// self-hits included, asks the fire step to set it on fire (one
// RequestFireEvent per hit). Only reads the damage list.
#include <string_view>
#include <vector>

#include "core/ecs/event_channel.h"
#include "core/ecs/system.h"
#include "core/gameworld/resources.h"
#include "modules/damage/damage_event.h"
#include "modules/fire/request_fire_event.h"
#include "modules/mirrordamage/components.h"

namespace velmoran::modules::mirrordamage {

class FlammableSystem {
 public:
  static constexpr std::string_view name = "flammable";
  static constexpr std::string_view timer_name = "FlammableSystem";
  using Reads = ecs::Types<damage::DamageEvents, FlammableComponent>;
  using Writes = ecs::Types<ecs::EventChannel<fire::RequestFireEvent>, core::gameworld::PerfStatistics>;
  using RunsIfAny = ecs::Types<FlammableComponent>;

  void run(ecs::World& world);

 private:
  std::vector<damage::DamageEvent> pending_;  // the runner's; this system makes no hits
};

}  // namespace velmoran::modules::mirrordamage
