#pragma once
// `trade_system`: player-to-player trade. Once per tick it reads the trade
// requests, acceptances, refusals and ready flags the clients sent, keeps the
// pending requests and open trades of the `TradeBook`, opens a trade with two
// bags when a request is accepted, tells both players of their trade, and
// settles every trade that ends (settlement.h). Requests live while both
// players stand within kTradeDistance in each other's view for at most
// kTradeLifetime; a trade ends when both are ready, when a player refuses,
// dies or loses a bag from its open bags, or when its content stood still for
// kTradeLifetime. Both players of a completed exchange are marked for saving.
// Bad requests are dropped without an answer. In the game mode battleroyale
// the system does nothing at all.
#include <functional>
#include <string_view>

#include "core/ecs/event_channel.h"
#include "core/ecs/system.h"
#include "core/gameworld/resources.h"
#include "entities/components.h"
#include "modules/accounts/components.h"
#include "modules/environment/anchor.h"
#include "modules/gamemode/components.h"
#include "modules/health/components.h"
#include "modules/id/components.h"
#include "modules/id/entity_table.h"
#include "modules/network/components.h"
#include "modules/trade/components.h"
#include "modules/trade/settlement.h"
#include "modules/transform/components.h"

namespace velmoran::modules::trade {

class TradeSystem {
 public:
  static constexpr std::string_view name = "trade_system";
  static constexpr std::string_view timer_name = "TradeSystem";
  using Reads = ecs::TypesCat<SettlementReads,
                              ecs::Types<gamemode::GameModeResource, health::HealthComponent, id::EntityTable>>;
  // The bags are made here, with their kind, id and anchor.
  using Writes = ecs::TypesCat<SettlementWrites,
                               ecs::Types<network::NetworkComponent, id::IdComponent, entities::EntityTypeComponent,
                                          environment::Anchor, ecs::EventChannel<accounts::AnalyticsEvent>,
                                          accounts::AutoSaveComponent, core::gameworld::PerfStatistics>>;

  using Clock = std::function<TradeClock::time_point()>;

  TradeSystem() = default;
  // Reads "now" from `clock` instead of the steady clock.
  explicit TradeSystem(Clock clock) : clock_(std::move(clock)) {}

  void run(ecs::World& world);

 private:
  void run_steps(ecs::World& world, TradeBook& book);

  Clock clock_ = [] { return TradeClock::now(); };
};

}  // namespace velmoran::modules::trade
