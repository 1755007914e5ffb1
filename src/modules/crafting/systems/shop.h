#pragma once
// The end of the shop pipeline.
//
// `shop_limit_to_fit` lowers each request's count to what the inventory takes
// in (at least one: what does not fit is dropped at the player's feet); it
// answers nothing.
//
// `shop` first finishes the purchases the repository answered since its last
// run (ShopTransactionDone): a done transaction gives the items
// (InventoryAddEvent "shop", their source the buyer's user id), keeps the
// user's new coin total, counts as one purchase of the kind in the buyer's
// statistics and is answered with flag true, reason 3; a failed or
// empty one with flag false, reason 0. Coins taken for a purchase that cannot
// be handed over (the buyer left before the answer) are given back with a
// coin change (+price) through the account store.
// Then it sends a ShopTransaction (delta = -(price x count)) for every request
// left; one that cannot be sent is answered with flag false, reason 0.
#include <string_view>

#include "core/ecs/event_channel.h"
#include "core/ecs/system.h"
#include "modules/authentication/repository_queue.h"
#include "core/gameworld/resources.h"
#include "modules/authentication/components.h"
#include "modules/crafting/components.h"
#include "modules/id/components.h"
#include "modules/gameevents/components.h"
#include "modules/inventory/components.h"
#include "modules/inventory/items_database.h"
#include "modules/network/components.h"
#include "modules/stats/components.h"

namespace velmoran::modules::crafting {

class ShopSystemLimitByInventoryPlaces {
 public:
  static constexpr std::string_view name = "shop_limit_to_fit";
  static constexpr std::string_view timer_name = "ShopSystemLimitByInventoryPlaces";
  using Reads = ecs::Types<inventory::InventoryComponent>;
  using Writes = ecs::Types<ShopComponent, core::gameworld::PerfStatistics>;
  using RunsIfAny = ecs::Types<ShopComponent>;

  ShopSystemLimitByInventoryPlaces() = default;
  explicit ShopSystemLimitByInventoryPlaces(const inventory::ItemsDatabase& database) : database_(&database) {}

  void run(ecs::World& world);

 private:
  const inventory::ItemsDatabase* database_ = nullptr;  // none: the process-wide database
};

class ShopSystem {
 public:
  static constexpr std::string_view name = "shop";
  static constexpr std::string_view timer_name = "ShopSystem";
  using Reads = ecs::Types<Products, gameevents::EventManager, authentication::ResponseQueue,
                           authentication::RepositoryChannel, authentication::AuthenticationComponent,
                           id::IdComponent>;
  using Writes = ecs::Types<ShopComponent, network::NetworkComponent, authentication::AuthCache,
                            ecs::EventChannel<inventory::InventoryAddEvent>, stats::StatisticsData,
                            core::gameworld::PerfStatistics>;

  ShopSystem() = default;
  explicit ShopSystem(const inventory::ItemsDatabase& database) : database_(&database) {}

  void run(ecs::World& world);

 private:
  void finish_answered(ecs::World& world);
  void send_transactions(ecs::World& world);

  // Refunds a full queue refused, sent first on the next run.
  authentication::RepositoryBacklog refunds_;
  const inventory::ItemsDatabase* database_ = nullptr;
};

}  // namespace velmoran::modules::crafting
