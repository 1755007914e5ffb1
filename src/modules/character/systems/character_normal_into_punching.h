#pragma once
// `character_normal_into_punching`: the entry to every action on foot. A
// character that stands or walks and holds the primary action first puts on
// a hat or shield it holds (trading places with the worn one), then enters
// the state of its acting item's action kind (kActionStarts) and tells the
// clients that see it. The action systems run the state from there.
#include <string_view>

#include "core/argconfig/config.h"
#include "core/ecs/system.h"
#include "core/gameworld/resources.h"
#include "modules/character/action_start.h"
#include "modules/character/bare_hand.h"
#include "modules/character/components.h"
#include "modules/gamemode/components.h"
#include "modules/id/entity_table.h"
#include "modules/inventory/components.h"
#include "modules/inventory/items_database.h"
#include "modules/network/components.h"

namespace velmoran::modules::character {

class CharacterNormalIntoPunchingSystem {
 public:
  static constexpr std::string_view name = "character_normal_into_punching";
  static constexpr std::string_view timer_name = "CharacterNormalIntoPunchingSystem";
  using Reads = ecs::Types<gamemode::GameModeResource, id::EntityTable>;
  using Writes = ecs::Types<InputComponent, CharacterComponent, inventory::InventoryComponent,
                            network::NetworkBroadcastQueue, core::gameworld::PerfStatistics>;
  using RunsIfAny = ecs::Types<CharacterComponent>;

  CharacterNormalIntoPunchingSystem() = default;
  explicit CharacterNormalIntoPunchingSystem(const Config&) {}
  // Takes the bare hand's record from `database` instead of the process-wide one.
  explicit CharacterNormalIntoPunchingSystem(const inventory::ItemsDatabase& database) : hand_(database) {}

  void run(ecs::World& world);

 private:
  BareHand hand_;
};

}  // namespace velmoran::modules::character
