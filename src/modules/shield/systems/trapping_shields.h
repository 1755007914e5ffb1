#pragma once
// The shields that trap the attacker of their carrier: `ice_shield` may
// freeze it in an ice trap (chance 0.1 per hit), `spider_shield` may catch it
// in a web trap (chance 0.15). Only the shield slot counts, not built-in
// shields. Both only read the damage list; the trap they make holds the
// attacker from the start, stands at the attacker's position and appears at
// the next world maintenance. Attackers riding a vehicle, with the "notraps"
// buff, or with neither the "trappable" nor the "webtrappable" tag are never
// trapped, nor is one a trap already holds: an entity is held by one trap at
// a time.
//
// The traps are the IceTrap and WebTrap prefabs, laid with `lay_trap`.
#include <string_view>
#include <vector>

#include "core/argconfig/config.h"
#include "core/ecs/system.h"
#include "core/gameworld/resources.h"
#include "modules/buff/components.h"
#include "modules/character/components.h"
#include "modules/damage/damage_event.h"
#include "modules/damage/relation.h"
#include "modules/hierarchy/components.h"
#include "modules/id/components.h"
#include "modules/id/entity_table.h"
#include "modules/inventory/components.h"
#include "modules/resurrection/components.h"
#include "modules/tags/tags.h"
#include "modules/teams/components.h"
#include "modules/transform/components.h"
#include "modules/transport/components.h"
#include "modules/traps/components.h"
#include "modules/traps/held.h"

namespace velmoran::modules::shield {

inline constexpr float kIceShieldChance = 0.1f;
inline constexpr float kSpiderShieldChance = 0.15f;

// The records both systems read besides the damage list.
using TrappingShieldReads =
    ecs::Types<damage::DamageEvents, inventory::InventoryComponent, character::CharacterComponent,
               buff::BuffComponent, TransformComponent, id::IdComponent, id::EntityTable, tags::Tags,
               traps::TrapComponent, resurrection::ResurrectionComponent, hierarchy::ChildComponent,
               teams::TeamManager, transport::TransportComponent, transport::TransportSeatComponent,
               Config>;  // the trap kinds' settings

// Per hit on an "iceshield" carrier one draw; a won draw against an unrelated
// attacker with an id makes an ice trap.
class IceShieldSystem {
 public:
  static constexpr std::string_view name = "ice_shield";
  static constexpr std::string_view timer_name = "IceShieldSystem";
  using Reads = TrappingShieldReads;
  using Writes = ecs::Types<traps::TrappedEntities, core::gameworld::PerfStatistics>;
  // Only a shield slot can trap.
  using RunsIfAny = ecs::Types<inventory::InventoryComponent>;

  void run(ecs::World& world);

 private:
  std::vector<damage::DamageEvent> pending_;  // the runner's; this system makes no hits
};

// Per hit on a "spidershield" carrier by an unrelated attacker not yet held,
// one draw; a won draw makes a web trap.
class SpiderShieldSystem {
 public:
  static constexpr std::string_view name = "spider_shield";
  static constexpr std::string_view timer_name = "SpiderShieldSystem";
  using Reads = TrappingShieldReads;
  using Writes = ecs::Types<traps::TrappedEntities, core::gameworld::PerfStatistics>;
  // Only a shield slot can trap.
  using RunsIfAny = ecs::Types<inventory::InventoryComponent>;

  void run(ecs::World& world);

 private:
  std::vector<damage::DamageEvent> pending_;
};

}  // namespace velmoran::modules::shield
