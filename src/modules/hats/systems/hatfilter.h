#pragma once
// The hats that change hits: for every hit between two entities, first the
// target's hat (reduce, reflect, resist), then the attacker's hat (strengthen,
// heal the wearer). Reflected shares become new hits from the target back to
// the attacker, appended to the damage list when the run ends. Self-inflicted
// hits pass untouched.
#include <string_view>
#include <vector>

#include "core/argconfig/config.h"
#include "core/ecs/system.h"
#include "core/gameworld/resources.h"
#include "modules/damage/damage_event.h"
#include "modules/damage/relation.h"
#include "modules/hats/hat_rules.h"
#include "modules/health/components.h"
#include "modules/hierarchy/components.h"
#include "modules/id/entity_table.h"
#include "modules/inventory/components.h"
#include "modules/tags/tags.h"
#include "modules/teams/components.h"
#include "modules/transport/components.h"

namespace velmoran::modules::hats {

class HatDamageFilterSystem {
 public:
  static constexpr std::string_view name = "hatfilter";
  static constexpr std::string_view timer_name = "HatDamageFilterSystem";
  using Reads = ecs::Types<inventory::InventoryComponent, tags::Tags, hierarchy::ChildComponent, id::EntityTable,
                           teams::TeamManager, transport::TransportComponent, transport::TransportSeatComponent>;
  using Writes = ecs::Types<damage::DamageEvents, health::HealthComponent, core::gameworld::PerfStatistics>;
  // Without inventories nobody wears a hat. The relation memo's run number
  // only tells runs apart: a skipped run leaves nothing stale.
  using RunsIfAny = ecs::Types<inventory::InventoryComponent>;

  explicit HatDamageFilterSystem(const Config& config);
  explicit HatDamageFilterSystem(HatRules rules) : rules_(rules) {}

  void run(ecs::World& world);

 private:
  HatRules rules_;
  std::vector<damage::DamageEvent> pending_;
  damage::RelationMemo memo_;
};

}  // namespace velmoran::modules::hats
