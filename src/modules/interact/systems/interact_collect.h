#pragma once
// `interact_collect`: each pick-up request (kind 0) whose target is a lying
// item not yet taken gives the item to the requesting player.
//  - The item's stack is rebuilt from its record (kind, count, durability,
//    lock, source, identity). A stack bound to another player (or any bound
//    stack, for a player without a user id) stays where it lies.
//  - Coins go to the account: an InventoryAddEvent of the count times the
//    factor of the active IncreasedCoins events (1 without one), truncated.
//    A player without account data gets the "notify.coins.lock" notice and
//    the coins stay on the ground.
//  - Other items go into the inventory by the inventory's add rule; a rest
//    that does not fit is dropped at the player, thrown the way the player
//    faces at `inventory.drop_speed`.
// An item whose kind has no item record stays where it lies (warned once
// per kind): its stack cannot be rebuilt.
// A taken item is flagged collected (so that no later request of the tick
// takes it again) and deleted.
#include <cstdint>
#include <string_view>
#include <vector>

#include "core/argconfig/config.h"
#include "core/ecs/event_channel.h"
#include "core/ecs/system.h"
#include "core/gameworld/resources.h"
#include "modules/authentication/components.h"
#include "modules/drop/components.h"
#include "modules/gameevents/components.h"
#include "modules/interaction/components.h"
#include "modules/inventory/components.h"
#include "modules/inventory/items_database.h"
#include "modules/network/components.h"
#include "modules/transform/components.h"
#include "modules/interact/requests.h"

namespace velmoran::modules::interact {

// The coins a pick-up of `count` coins pays under `factor`: the product
// truncated towards zero; 0 when the product is not above 0 (a negative or
// NaN factor), held to the 64-bit range.
std::uint64_t coins_paid(std::uint64_t count, float factor);

class InteractCollectItemsSystem {
 public:
  static constexpr std::string_view name = "interact_collect";
  static constexpr std::string_view timer_name = "InteractCollectItemsSystem";
  using Reads = ecs::Types<TransformComponent, authentication::AuthenticationComponent, authentication::AuthCache,
                           gameevents::EventManager>;
  using Writes = ecs::Types<ecs::EventChannel<interaction::InteractRequestEvent>, drop::DropComponent,
                            inventory::InventoryComponent, network::NetworkComponent,
                            ecs::EventChannel<inventory::InventoryAddEvent>, ecs::EventChannel<drop::DropEvent>,
                            core::gameworld::PerfStatistics>;
  using RunsIfAny = ecs::Types<ecs::EventChannel<interaction::InteractRequestEvent>>;

  // `inventory.drop_speed`; 0.0 when missing or not a number.
  explicit InteractCollectItemsSystem(const Config& config);
  InteractCollectItemsSystem(float drop_speed, const inventory::ItemsDatabase& database)
      : drop_speed_(drop_speed), database_(&database) {}

  void setup(ecs::World& world) { requests_.open(world); }
  void run(ecs::World& world);

 private:
  void collect(ecs::World& world, ecs::Entity player, ecs::Entity item);

  float drop_speed_ = 0.0f;
  const inventory::ItemsDatabase* database_ = nullptr;  // none: the process-wide database
  std::vector<inventory::ItemType> warned_kinds_;
  KindRequests<interaction::InteractKind::Item> requests_;
};

}  // namespace velmoran::modules::interact
