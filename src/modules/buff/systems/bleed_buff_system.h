#pragma once
// Bleeding: every `buffs.bleed.damage_timeout` seconds each bleeding entity
// loses `buffs.bleed.damage_percent` of its maximum health, straight from its
// health (outside the damage filters), and is its own last attacker. One
// timer for the whole world: all bleeding entities bleed in the same tick,
// the first time one period after the server started.
#include <string_view>

#include "core/argconfig/config.h"
#include "core/ecs/system.h"
#include "core/gameworld/resources.h"
#include "modules/buff/components.h"
#include "modules/damage/components.h"
#include "modules/health/components.h"
#include "modules/id/entity_table.h"
#include "modules/network/components.h"

namespace velmoran::modules::buff {

class BleedBuffSystem {
 public:
  static constexpr std::string_view name = "bleed_buff_system";
  static constexpr std::string_view timer_name = "BleedBuffSystem";
  using Reads = ecs::Types<BuffComponent, damage::GodMarkerComponent, id::EntityTable, core::gameworld::Time>;
  using Writes = ecs::Types<health::HealthComponent, damage::DamageReceiverComponent, network::NetworkBroadcastQueue,
                            core::gameworld::PerfStatistics>;

  explicit BleedBuffSystem(const Config& config);

  void run(ecs::World& world);

  double countdown() const { return countdown_; }

 private:
  double countdown_ = 0.0;
  double period_ = 0.0;
  float damage_percent_ = 0.0f;  // share of the maximum health; negative heals
};

}  // namespace velmoran::modules::buff
