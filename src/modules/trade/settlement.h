#pragma once
// What happens to the items of a trade: the two bags a new trade gets, the
// analytics of a completed exchange, and the settlement of every trade that
// ends. Settlement empties each side's bag into that side's player's
// inventory and drops what does not fit; a completed trade swaps the bags
// first, so each player receives the other's offer, while any other end
// gives each player his own items back.
//
// A library of its own, apart from the trade system, so that the final quit
// of a leaving player (network module) settles its trade before it saves the
// inventory, without the network module linking the trade system.
#include <cstdint>
#include <string>

#include "core/ecs/entity.h"
#include "core/ecs/event_channel.h"
#include "core/ecs/system.h"
#include "core/ecs/world.h"
#include "modules/accounts/components.h"
#include "modules/drop/components.h"
#include "modules/inventory/bag.h"
#include "modules/inventory/components.h"
#include "modules/network/components.h"
#include "modules/progression/components.h"
#include "modules/trade/components.h"
#include "modules/transform/components.h"

namespace velmoran::modules::trade {

// The quest kind written for each stack a trade hands back or over: `count`
// is how many items of kind `a` the player now holds.
inline constexpr std::uint8_t kQuestTradeItems = 9;

// What settling a trade reads and writes; a system that settles trades (the
// final quit) declares these.
using SettlementReads = ecs::Types<TransformComponent>;
using SettlementWrites = ecs::Types<TradeBook, inventory::BagComponent, inventory::InventoryComponent,
                                    network::NetworkComponent,
                                    ecs::EventChannel<drop::DropEvent>,
                                    ecs::EventChannel<progression::QuestEvent>>;

// A trade bag's record: 20 empty slots, each and the bag flagged as changed,
// not locked, and closed to stacks bound to a player.
inventory::BagComponent new_trade_bag();

// Opens the trade of an accepted request: two new trade bags, side A for the
// player who asked (`from`), side B for the one who accepted (`to`), neither
// ready. The bags' components are in place at once (the caller holds their
// storages for writing).
Trade open_trade(ecs::World& world, ecs::Entity from, ecs::Entity to, TradeClock::time_point now);

// The analytics of a completed exchange, called after the bags were swapped:
// per side whose bag is alive, one "trade_items" event for the side's trader
// per item kind it receives, with "type" the kind's name and "sum" the
// number of full stacks ("3", "0.5", "2.3333333333333335").
void exchange_bags(ecs::World& world, const Trade& trade);

// Empties the side's bag into its trader's inventory (a quest event per
// stack) and drops what does not fit: single items one by one, other kinds
// merged into one stack per kind. The drops fall at the trader, else at
// `other` (the other side's player), else where the trader last stood.
void settle_trade_side(ecs::World& world, const TradeSide& side, ecs::Entity other);

// Settles both sides (A, then B) and lets go of both bags, which the anchor
// clean-up then deletes.
void settle_and_release(ecs::World& world, Trade& trade);

// Settles and removes the open trade of `player`, if any, without exchange:
// each side gets its own offer back. For a player who leaves the game, before
// its inventory is saved. Nothing happens in a world without trades.
void settle_trades_of(ecs::World& world, ecs::Entity player);

// The "sum" text of the analytics: the shortest decimal text that reads back
// as the same value, without a fractional part for whole numbers.
std::string shortest_decimal(double value);

}  // namespace velmoran::modules::trade
