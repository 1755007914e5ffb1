#pragma once
// The rest of the repair pipeline.
//
// `repair_check_coins` refuses (flag false, reason 0) a request whose price
// the player's coins do not cover; a player who is not signed in has none.
//
// `repair` first finishes the repairs the repository answered since its last
// run (RepairTransactionDone). When the coins were taken, the paid stack is
// looked up by its identity wherever the player has put it meanwhile (grid,
// shield and hat slots, cursor): found, it gets its full durability back and
// the answer is flag true, reason 3; gone, the coins are given back with a
// coin change (+price) through the account store and the answer is flag
// false, reason 5 (as for an empty slot). Coins not taken: flag false, reason
// 0. Then it sends a RepairTransaction (delta = -price) for every request
// left and notes the stack as in flight until its answer, so that a repeated
// request is not charged twice; one that cannot be sent is answered with flag
// false, reason 0.
#include <array>
#include <cstdint>
#include <string_view>

#include "core/ecs/system.h"
#include "modules/authentication/repository_queue.h"
#include "core/gameworld/resources.h"
#include "modules/authentication/components.h"
#include "modules/crafting/accounts_view.h"
#include "modules/crafting/components.h"
#include "modules/crafting/pipeline.h"
#include "modules/inventory/components.h"
#include "modules/inventory/items_database.h"
#include "modules/network/components.h"
#include "modules/network/protos/repair.msg.h"

namespace velmoran::modules::crafting {

struct RepairView {
  explicit RepairView(ecs::World& world) : accounts(world) {}
  void start(ecs::Entity, RepairItemsComponent&) {}

  AccountsView accounts;
};

namespace repair_rules {
bool can_pay(RepairView& view, ecs::Entity player, const RepairItemsRequest& request);
}  // namespace repair_rules

struct RepairPipeline {
  using Holder = RepairItemsComponent;
  using Request = RepairItemsRequest;
  using View = RepairView;
  using Row = pipeline::CheckRow<View, Request>;
  using Reads = ecs::Types<authentication::AuthenticationComponent>;
  using Writes = ecs::Types<RepairItemsComponent, network::NetworkComponent, authentication::AuthCache,
                            core::gameworld::PerfStatistics>;

  static std::vector<RepairItemsRequest>& pending(RepairItemsComponent& holder) { return holder.requests; }
  static protos::RepairResponse answer(const RepairItemsRequest& request, bool flag, std::uint32_t reason);

  static constexpr std::uint32_t kRepaired = 3;
  static constexpr std::uint32_t kNotPaid = 0;
  static constexpr std::array kChecks = {
      Row{"repair_check_coins", "RepairSystemCheckCoins", &repair_rules::can_pay, kNotPaid},
  };
};

class RepairItemsSystem {
 public:
  static constexpr std::string_view name = "repair";
  static constexpr std::string_view timer_name = "RepairItemsSystem";
  using Reads = ecs::Types<authentication::ResponseQueue, authentication::RepositoryChannel,
                           authentication::AuthenticationComponent>;
  using Writes = ecs::Types<RepairItemsComponent, inventory::InventoryComponent, network::NetworkComponent,
                            authentication::AuthCache, core::gameworld::PerfStatistics>;

  RepairItemsSystem() = default;
  explicit RepairItemsSystem(const inventory::ItemsDatabase& database) : database_(&database) {}

  void run(ecs::World& world);

 private:
  void finish_answered(ecs::World& world);
  void send_transactions(ecs::World& world);

  // Refunds a full queue refused, sent first on the next run.
  authentication::RepositoryBacklog refunds_;
  const inventory::ItemsDatabase* database_ = nullptr;  // none: the process-wide database
};

}  // namespace velmoran::modules::crafting
