#include "modules/trade/trade_notice.h"

#include "modules/id/components.h"
#include "modules/trade/components.h"

namespace velmoran::modules::trade {
namespace {

std::optional<std::uint64_t> id_of(const ecs::World& world, ecs::Entity entity) {
  const auto* id = world.get<id::IdComponent>(entity);
  return id != nullptr ? std::optional(id->id) : std::nullopt;
}

}  // namespace

protos::RPCOpenTrade open_trade_notice(std::uint64_t trader, std::uint64_t trader_bag, std::uint64_t my_bag,
                                       bool trader_ready, bool self_ready) {
  protos::RPCOpenTrade notice;
  notice.trader = trader;
  notice.trader_bag = trader_bag;
  notice.my_bag = my_bag;
  notice.trader_ready = trader_ready;
  notice.self_ready = self_ready;
  return notice;
}

std::optional<protos::RPCOpenTrade> told_trade_of(const ecs::World& world, ecs::Entity player) {
  const auto* book = world.try_fetch<TradeBook>();
  if (book == nullptr) return std::nullopt;
  for (const Trade& trade : book->trades) {
    if (trade.state != TradeState::Sent) continue;
    const bool is_a = trade.side_a.trader == player;
    if (!is_a && trade.side_b.trader != player) continue;
    const TradeSide& own = is_a ? trade.side_a : trade.side_b;
    const TradeSide& other = is_a ? trade.side_b : trade.side_a;
    const auto trader = id_of(world, other.trader);
    const auto trader_bag = id_of(world, other.bag);
    const auto my_bag = id_of(world, own.bag);
    if (!trader || !trader_bag || !my_bag) return std::nullopt;
    return open_trade_notice(*trader, *trader_bag, *my_bag, other.ready, own.ready);
  }
  return std::nullopt;
}

}  // namespace velmoran::modules::trade
