#pragma once
// `shield_filter`: the shield of the entity hit reduces the hit, wears down
// and may strike back. A player's shield is the stack in its shield slot,
// with the stack's own copy of the item's armour; a creature's built-in
// shield is an item kind whose armour comes from the items database. Built-in
// shields never wear.
//
// For a shield with armour: a hit may go through it (its chance to pierce,
// halved by the polar shield, never against the ignore-push shield), and is
// then told to the viewers of the target (RPCDamageThroughShield) and keeps
// its amounts; otherwise the armour takes its flat `absorb` from damage and
// power and then the resisted share (by damage kind), and scales the push.
// A hit from an unrelated attacker then costs the shield one point of
// durability; at a durability below 1 the shield breaks: it leaves the slot,
// a BreakItemEvent is written and a connected carrier is told
// (RPCItemBroken). The spike, cactus and nightmare shields then send a share
// of what is left back to the attacker, and the daemon shield may answer
// with a hit that sets the attacker on fire.
#include <string_view>
#include <vector>

#include "core/argconfig/config.h"
#include "core/ecs/event_channel.h"
#include "core/ecs/system.h"
#include "core/gameworld/resources.h"
#include "modules/damage/components.h"
#include "modules/damage/damage_event.h"
#include "modules/damage/relation.h"
#include "modules/hierarchy/components.h"
#include "modules/id/entity_table.h"
#include "modules/inventory/components.h"
#include "modules/inventory/items_database.h"
#include "modules/network/components.h"
#include "modules/shield/rules.h"
#include "modules/teams/components.h"
#include "modules/transport/components.h"

namespace velmoran::modules::shield {

class ShieldDamageFilterSystem {
 public:
  static constexpr std::string_view name = "shield_filter";
  static constexpr std::string_view timer_name = "ShieldDamageFilterSystem";
  using Reads = ecs::Types<damage::BuiltInShieldComponent, id::EntityTable, hierarchy::ChildComponent,
                           teams::TeamManager, transport::TransportComponent, transport::TransportSeatComponent>;
  using Writes = ecs::Types<damage::DamageEvents, inventory::InventoryComponent, network::NetworkComponent,
                            network::NetworkBroadcastQueue, ecs::EventChannel<inventory::BreakItemEvent>,
                            core::gameworld::PerfStatistics>;
  // A hit changes only on a target with a shield slot or a built-in shield.
  // The relation memo's run number only tells runs apart: a skipped run
  // leaves nothing stale.
  using RunsIfAny = ecs::Types<inventory::InventoryComponent, damage::BuiltInShieldComponent>;

  explicit ShieldDamageFilterSystem(const Config& config) : rules_(config) {}
  // With an items database of its own instead of the process-wide one.
  ShieldDamageFilterSystem(const Config& config, const inventory::ItemsDatabase& database)
      : rules_(config), database_(&database) {}

  void run(ecs::World& world);

 private:
  ShieldRules rules_;
  const inventory::ItemsDatabase* database_ = nullptr;  // none: the process-wide database
  std::vector<damage::DamageEvent> pending_;
  damage::RelationMemo memo_;
};

}  // namespace velmoran::modules::shield
