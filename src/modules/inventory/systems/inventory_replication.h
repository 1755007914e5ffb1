#pragma once
// Tells each player's own client what changed in its inventory, once per
// tick: the flagged grid slots (62), the active slot (63), the hat (64), the
// shield (65) and the cursor (66), each only when flagged, and keeps the
// kinds and skins that other players see in the player's hands up to date.
// A new or cleared inventory has every slot flagged, so it goes out whole.
#include <string_view>

#include "core/ecs/event_channel.h"
#include "core/ecs/system.h"
#include "core/gameworld/resources.h"
#include "modules/accounts/components.h"
#include "modules/inventory/components.h"
#include "modules/network/components.h"

namespace velmoran::modules::inventory {

class InventoryReplicationSystem {
 public:
  static constexpr std::string_view name = "inventory_replication";
  static constexpr std::string_view timer_name = "InventoryReplicationSystem";
  using Reads = ecs::Types<accounts::AppearanceComponent>;
  using Writes = ecs::Types<network::NetworkComponent, InventoryComponent, core::gameworld::PerfStatistics,
                            ecs::EventChannel<accounts::ResetAutosaveEvent>>;
  using RunsIfAny = ecs::Types<InventoryComponent>;

  void run(ecs::World& world);
};

}  // namespace velmoran::modules::inventory
