#pragma once
// What a player is told of the trade it is in (`RPCOpenTrade`): by the trade
// system when the trade opens or a ready flag changes, and by the session
// restore to a client that takes its player back in the middle of a trade.
#include <cstdint>
#include <optional>

#include "core/ecs/entity.h"
#include "core/ecs/world.h"
#include "modules/network/protos/trade.msg.h"

namespace velmoran::modules::trade {

// The trade as the side's player sees it: the partner, the partner's bag,
// its own bag and both ready flags.
protos::RPCOpenTrade open_trade_notice(std::uint64_t trader, std::uint64_t trader_bag, std::uint64_t my_bag,
                                       bool trader_ready, bool self_ready);

// The notice of the trade `player` is in, once both players were told of it
// (a trade opened or changed in this tick is told by the trade system); none
// without such a trade, or when an entity of it has no id.
std::optional<protos::RPCOpenTrade> told_trade_of(const ecs::World& world, ecs::Entity player);

}  // namespace velmoran::modules::trade
