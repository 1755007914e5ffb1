#pragma once
// Critical hits: each hit carries its own chance of dealing double damage.
// Before it is rolled, an attacker swinging the happy club below a fifth of
// its health rolls at five times the chance, and the nightmare and jason hats
// add their bonus. A critical hit doubles `damage` only and is announced to
// the clients that see the target (`RPCCriticalDamage`). Self-inflicted hits
// are rolled like any other.
#include <string_view>
#include <vector>

#include "core/argconfig/config.h"
#include "core/ecs/system.h"
#include "core/gameworld/resources.h"
#include "modules/damage/damage_event.h"
#include "modules/hats/hat_rules.h"
#include "modules/health/components.h"
#include "modules/id/components.h"
#include "modules/inventory/components.h"
#include "modules/network/components.h"

namespace velmoran::modules::hats {

class DamageCriticalFilterSystem {
 public:
  static constexpr std::string_view name = "critical";
  static constexpr std::string_view timer_name = "DamageCriticalFilterSystem";
  using Reads = ecs::Types<inventory::InventoryComponent, health::HealthComponent, id::IdComponent>;
  using Writes = ecs::Types<damage::DamageEvents, network::NetworkBroadcastQueue, core::gameworld::PerfStatistics>;

  explicit DamageCriticalFilterSystem(const Config& config);
  explicit DamageCriticalFilterSystem(HatRules rules) : rules_(rules) {}

  void run(ecs::World& world);

 private:
  HatRules rules_;
  std::vector<damage::DamageEvent> pending_;  // stays empty: this filter makes no hits
};

}  // namespace velmoran::modules::hats
