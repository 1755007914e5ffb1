#pragma once
// Living entities win back health in steps of "regeneration.timeout" seconds:
// a share of their maximum each step once they have not been hit for a while,
// and under the "regeneration" buff in every step. Health that becomes full is
// announced with a HealthRestoredEvent.
#include <string_view>

#include "core/argconfig/config.h"
#include "core/deserializeable/countdown.h"
#include "core/ecs/event_channel.h"
#include "core/ecs/system.h"
#include "core/gameworld/resources.h"
#include "modules/buff/components.h"
#include "modules/damage/components.h"
#include "modules/health/components.h"
#include "modules/inventory/components.h"
#include "modules/regeneration/components.h"

namespace velmoran::modules::regeneration {

struct RegenerationSettings {
  double period = 1.0;           // "regeneration.timeout": seconds between steps
  float buff_speed = 0.0f;       // "buffs.regeneration.speed": share of the maximum per step
  double medicine_wait = 1.0;    // "hats.medicinehat.restore_coef": times the entity's `timeout`
  float medicine_speed = 1.0f;   // "hats.medicinehat.speed_coef": times the entity's `speed`
};

RegenerationSettings read_regeneration_settings(const Config& config);

class RegenerationSystem {
 public:
  static constexpr std::string_view name = "regeneration";
  static constexpr std::string_view timer_name = "regeneration_system";
  using Reads = ecs::Types<core::gameworld::Time, RegenerationComponent, damage::DamageReceiverComponent,
                           buff::BuffComponent, inventory::InventoryComponent>;
  using Writes = ecs::Types<health::HealthComponent, ecs::EventChannel<HealthRestoredEvent>,
                            core::gameworld::PerfStatistics>;

  explicit RegenerationSystem(const Config& config) : RegenerationSystem(read_regeneration_settings(config)) {}
  explicit RegenerationSystem(const RegenerationSettings& settings)
      : settings_(settings), countdown_{settings.period, settings.period} {}

  void run(ecs::World& world);

 private:
  void step(ecs::World& world);

  RegenerationSettings settings_;
  CountdownPair countdown_;
};

}  // namespace velmoran::modules::regeneration
