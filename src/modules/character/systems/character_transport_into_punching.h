#pragma once
// `character_transport_into_punching`: the entry to every action from a
// vehicle seat. A rider sitting idle in a Free or ShootForward seat who
// holds the primary action first puts on a hat or shield it holds, then
// enters the seat state of its acting item's action kind, as far as the
// seat's mode allows it (kSeatActionStarts: melee and spraying need a Free
// seat), and tells the clients that see it. A Locked seat starts nothing and
// equips nothing. The primary action stays held: the seat actions decide
// what a held button does.
#include <string_view>

#include "core/argconfig/config.h"
#include "core/ecs/system.h"
#include "core/gameworld/resources.h"
#include "modules/character/bare_hand.h"
#include "modules/character/components.h"
#include "modules/id/entity_table.h"
#include "modules/inventory/components.h"
#include "modules/inventory/items_database.h"
#include "modules/network/components.h"
#include "modules/transport/components.h"

namespace velmoran::modules::character {

class CharacterTransportIntoPunchingSystem {
 public:
  static constexpr std::string_view name = "character_transport_into_punching";
  static constexpr std::string_view timer_name = "CharacterTransportIntoPunchingSystem";
  using Reads = ecs::Types<InputComponent, transport::TransportDriverComponent, transport::TransportSeatComponent,
                           id::EntityTable>;
  using Writes = ecs::Types<CharacterComponent, inventory::InventoryComponent, network::NetworkBroadcastQueue,
                            core::gameworld::PerfStatistics>;
  using RunsIfAny = ecs::Types<CharacterComponent>;

  CharacterTransportIntoPunchingSystem() = default;
  explicit CharacterTransportIntoPunchingSystem(const Config&) {}
  // Takes the bare hand's record from `database` instead of the process-wide one.
  explicit CharacterTransportIntoPunchingSystem(const inventory::ItemsDatabase& database) : hand_(database) {}

  void run(ecs::World& world);

 private:
  BareHand hand_;
};

}  // namespace velmoran::modules::character
