// Trade end to end: two players of the server's own world (bundled settings
// and map), connected over loopback WebSocket and stepped through the real
// game loop, trade items. One asks, the other accepts; both are told of the
// trade and see both trade bags; each moves an item into its own bag with the
// inventory's bag requests. Once the content stood still for the ready delay
// (real time), both declare themselves ready and each ends with the other's
// offer. A trader whose client quits mid-trade finds its offer back in its
// inventory when it returns, and the partner has its own back at once.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <map>
#include <optional>
#include <span>
#include <thread>
#include <utility>
#include <vector>

#include "connection_flow.h"
#include "interaction_flow.h"
#include "modules/inventory/components.h"
#include "modules/network/protos/generated.msg.h"
#include "modules/network/protos/inventory.msg.h"
#include "modules/network/protos/trade.msg.h"
#include "modules/trade/components.h"

namespace velmoran::server::trade_flow_test_cases {
namespace {

namespace inv = modules::inventory;

// A slot of a bag as a client was told it: kind and count.
using ToldSlot = std::pair<std::int32_t, std::int32_t>;

class TradeFlow : public interaction_flow::InteractionFlow {
 protected:
  struct Opened {
    protos::RPCOpenTrade asker;     // what the asking player was told
    protos::RPCOpenTrade accepter;  // what the accepting player was told
  };

  // `asker` asks `accepter`, who is told and accepts: both are told of the
  // open trade.
  std::optional<Opened> open_trade(Player& asker, Player& accepter) {
    const std::vector<Player*> both = {&asker, &accepter};
    protos::PlayerTradeRequest request;
    request.id = accepter.id;
    send(asker, request);
    const bool asked = run_until(both, [&] {
      const auto requests = all_of<protos::PlayerTradeRequest>(accepter.heard);
      return std::any_of(requests.begin(), requests.end(), [&](const auto& r) { return r.id == asker.id; });
    });
    EXPECT_TRUE(asked) << "the player asked is told who asks";
    if (!asked) return std::nullopt;
    protos::PlayerTradeAccept accept;
    accept.from = asker.id;
    send(accepter, accept);
    const bool opened = run_until(both, [&] {
      return !all_of<protos::RPCOpenTrade>(asker.heard).empty() &&
             !all_of<protos::RPCOpenTrade>(accepter.heard).empty();
    });
    EXPECT_TRUE(opened) << "both players are told of the trade";
    if (!opened) return std::nullopt;
    return Opened{all_of<protos::RPCOpenTrade>(asker.heard).front(),
                  all_of<protos::RPCOpenTrade>(accepter.heard).front()};
  }

  // The occupied slots of the bag `id` as the viewer's client was last told
  // it, or nothing when it was never told of the bag's content.
  std::optional<std::map<std::int32_t, ToldSlot>> told_bag(const Player& viewer, std::uint64_t id) const {
    const auto repls = component_about<protos::BagComponentRepl>(viewer.heard, id);
    if (repls.empty()) return std::nullopt;
    // The grid: its size, then index, count, kind and durability per slot.
    const std::vector<std::int32_t>& grid = repls.back().grid;
    std::map<std::int32_t, ToldSlot> slots;
    if (grid.empty() || grid[0] != static_cast<std::int32_t>(modules::trade::kTradeBagSlots)) return slots;
    for (std::size_t at = 1; at + 3 < grid.size(); at += 4) {
      if (grid[at + 1] != 0) slots[grid[at]] = {grid[at + 2], grid[at + 1]};
    }
    return slots;
  }
  // Whether the viewer was told the bag holds exactly `count` items of `kind`.
  bool told_bag_holds(const Player& viewer, std::uint64_t id, inv::ItemType kind, std::int32_t count) const {
    const auto slots = told_bag(viewer, id);
    return slots && slots->size() == 1 && slots->begin()->second == ToldSlot{static_cast<std::int32_t>(kind), count};
  }
  bool told_removed(const Player& viewer, std::uint64_t id) const {
    const auto removes = all_of<protos::ReplicateRemove>(viewer.heard);
    return std::any_of(removes.begin(), removes.end(), [&](const auto& r) { return r.id == id; });
  }

  void put_into_bag(Player& player, std::uint64_t bag, std::int32_t slot) {
    protos::InputPutItemToBag put;
    put.id = bag;
    put.index = slot;
    send(player, put);
  }
  void declare_ready(Player& player, bool ready) {
    protos::PlayerTradeReady message;
    message.ready = ready;
    send(player, message);
  }

  // How many items of `kind` the player's inventory grid holds in the world;
  // -1 without an inventory. The first form takes the world's lock.
  std::int64_t held(const Player& player, inv::ItemType kind) {
    std::lock_guard lock(game_->world->lock);
    return held_in(game_->world->world, player, kind);
  }
  static std::int64_t held_in(const ecs::World& w, const Player& player, inv::ItemType kind) {
    const auto* inventory = w.get<inv::InventoryComponent>(player.entity);
    if (inventory == nullptr) return -1;
    std::int64_t total = 0;
    for (const auto& slot : inventory->grid.slots) {
      if (slot.stack && slot.stack->kind() == kind) total += static_cast<std::int64_t>(slot.stack->count);
    }
    return total;
  }

  std::size_t open_trades() {
    std::lock_guard lock(game_->world->lock);
    return game_->world->world.fetch<modules::trade::TradeBook>().trades.size();
  }
};

// Ann offers 12 arrows, Bob 2 bandages. Both see both bags empty, then each
// bag with its owner's offer; Ann's try at putting into Bob's bag changes
// nothing. A ready sent before the content stood still for the ready delay
// is ignored; after it, both declare themselves ready and each is told it
// holds the other's offer, while both bags leave the clients' views.
TEST_F(TradeFlow, TwoPlayersSwapTheirOffersOnceBothAreReadyAfterTheDelay) {
  auto ann = enter("trade-ann");
  auto bob = enter("trade-bob");
  ASSERT_TRUE(ann->id && bob->id);
  const std::vector<Player*> both = {ann.get(), bob.get()};
  const Vec2 at = position_of(ann->entity);
  place(*bob, {at.x + 3.0f, at.y});
  run(both, 3);
  const std::int64_t ann_bandages = told_count(ann->heard, inv::item::Bandage);
  const std::int64_t bob_arrows = told_count(bob->heard, inv::item::Arrow);
  const std::optional<std::int32_t> arrows = give(*ann, inv::item::Arrow, 12);
  const std::optional<std::int32_t> bandages = give(*bob, inv::item::Bandage, 2);
  ASSERT_TRUE(arrows && bandages) << "the offers reach the grids";
  const std::int64_t ann_arrows = told_count(ann->heard, inv::item::Arrow) - 12;
  const std::int64_t bob_bandages = told_count(bob->heard, inv::item::Bandage) - 2;

  const std::optional<Opened> opened = open_trade(*ann, *bob);
  ASSERT_TRUE(opened);
  const protos::RPCOpenTrade& to_ann = opened->asker;
  const protos::RPCOpenTrade& to_bob = opened->accepter;
  EXPECT_EQ(to_ann.trader, bob->id);
  EXPECT_EQ(to_bob.trader, ann->id);
  EXPECT_EQ(to_ann.my_bag, to_bob.trader_bag) << "both are told the same bags";
  EXPECT_EQ(to_ann.trader_bag, to_bob.my_bag);
  EXPECT_NE(to_ann.my_bag, to_ann.trader_bag);
  EXPECT_FALSE(to_ann.self_ready || to_ann.trader_ready || to_bob.self_ready || to_bob.trader_ready);
  const std::uint64_t ann_bag = to_ann.my_bag;
  const std::uint64_t bob_bag = to_bob.my_bag;
  ASSERT_TRUE(run_until(both, [&] {
    return told_bag(*ann, ann_bag) && told_bag(*ann, bob_bag) && told_bag(*bob, ann_bag) && told_bag(*bob, bob_bag);
  })) << "both clients see both bags";
  EXPECT_TRUE(told_bag(*ann, ann_bag)->empty() && told_bag(*bob, bob_bag)->empty()) << "the bags start empty";

  // Ann first tries Bob's bag, then her own; Bob fills his own.
  put_into_bag(*ann, bob_bag, *arrows);
  put_into_bag(*ann, ann_bag, *arrows);
  put_into_bag(*bob, bob_bag, *bandages);
  const auto offers_seen = [&] {
    return std::all_of(both.begin(), both.end(), [&](const Player* p) {
      return told_bag_holds(*p, ann_bag, inv::item::Arrow, 12) && told_bag_holds(*p, bob_bag, inv::item::Bandage, 2);
    });
  };
  ASSERT_TRUE(run_until(both, offers_seen)) << "each bag holds its owner's offer, seen by both clients";
  const auto moved_at = std::chrono::steady_clock::now();
  EXPECT_EQ(told_count(ann->heard, inv::item::Arrow), ann_arrows) << "the arrows left Ann's grid";
  EXPECT_EQ(told_count(bob->heard, inv::item::Bandage), bob_bandages) << "the bandages left Bob's grid";

  // Too early: the content has just changed.
  const std::size_t early_from = ann->heard.size();
  declare_ready(*ann, true);
  run(both, 3);
  EXPECT_TRUE(all_of<protos::RPCOpenTrade>(std::span(ann->heard).subspan(early_from)).empty())
      << "a ready within the delay changes nothing";

  // The delay runs on the real clock; a little more than it, then both are ready.
  std::this_thread::sleep_until(moved_at + modules::trade::kReadyDelay + std::chrono::milliseconds(300));
  declare_ready(*ann, true);
  declare_ready(*bob, true);
  ASSERT_TRUE(run_until(both, [&] {
    return told_count(ann->heard, inv::item::Bandage) == ann_bandages + 2 &&
           told_count(bob->heard, inv::item::Arrow) == bob_arrows + 12;
  })) << "each is told it holds the other's offer";
  run(both, 3);
  EXPECT_EQ(held(*ann, inv::item::Bandage), ann_bandages + 2);
  EXPECT_EQ(held(*ann, inv::item::Arrow), ann_arrows) << "Ann's own offer went to Bob";
  EXPECT_EQ(held(*bob, inv::item::Arrow), bob_arrows + 12);
  EXPECT_EQ(held(*bob, inv::item::Bandage), bob_bandages) << "Bob's own offer went to Ann";
  EXPECT_EQ(open_trades(), 0u);
  for (const Player* p : both) {
    EXPECT_TRUE(told_removed(*p, ann_bag) && told_removed(*p, bob_bag)) << "the bags leave with the trade";
  }
}

// Ann offers 9 arrows, Bob 2 bandages; then Ann's client goes. The trade
// waits with her player for its delayed disconnect; when her stay ends (an
// administrator's kick cuts the wait short) Bob is told he holds his
// bandages again, and Ann, back on a new connection, has her arrows again
// through her saved inventory.
TEST_F(TradeFlow, ATraderWhoQuitsMidTradeFindsItsOfferBackWhenItReturns) {
  auto ann = enter("trade-quit-ann");
  auto bob = enter("trade-quit-bob");
  ASSERT_TRUE(ann->id && bob->id);
  const std::vector<Player*> both = {ann.get(), bob.get()};
  const Vec2 at = position_of(ann->entity);
  place(*bob, {at.x + 3.0f, at.y});
  run(both, 3);
  const std::optional<std::int32_t> arrows = give(*ann, inv::item::Arrow, 9);
  const std::optional<std::int32_t> bandages = give(*bob, inv::item::Bandage, 2);
  ASSERT_TRUE(arrows && bandages) << "the offers reach the grids";
  const std::int64_t ann_arrows = held(*ann, inv::item::Arrow);
  const std::int64_t bob_bandages = held(*bob, inv::item::Bandage);
  const std::int64_t bob_arrows = held(*bob, inv::item::Arrow);

  const std::optional<Opened> opened = open_trade(*ann, *bob);
  ASSERT_TRUE(opened);
  const std::uint64_t ann_bag = opened->asker.my_bag;
  const std::uint64_t bob_bag = opened->accepter.my_bag;
  put_into_bag(*ann, ann_bag, *arrows);
  put_into_bag(*bob, bob_bag, *bandages);
  ASSERT_TRUE(run_until(both, [&] {
    return told_bag_holds(*bob, ann_bag, inv::item::Arrow, 9) && told_bag_holds(*bob, bob_bag, inv::item::Bandage, 2);
  })) << "Bob sees both offers";
  ASSERT_EQ(held(*ann, inv::item::Arrow), ann_arrows - 9);

  // Ann's client goes; her player stays for its delayed disconnect, and so
  // does the trade.
  ann->client.reset();
  ASSERT_TRUE(tick_until([&](ecs::World& w) { return !w.get<NetworkComponent>(ann->entity)->connection; }));
  run({bob.get()}, 3);
  EXPECT_EQ(open_trades(), 1u) << "the trade waits for the quit";

  {
    std::lock_guard lock(game_->world->lock);
    game_->world->world.fetch_mut<ecs::EventChannel<modules::network::KickEvent>>().write(
        modules::network::kick(ann->entity, "By Administrator"));
  }
  ASSERT_TRUE(tick_until([&](ecs::World& w) { return !w.is_alive(ann->entity); })) << "Ann's stay ends";
  ASSERT_TRUE(run_until({bob.get()}, [&] {
    return told_count(bob->heard, inv::item::Bandage) == bob_bandages && told_removed(*bob, ann_bag) &&
           told_removed(*bob, bob_bag);
  })) << "Bob is told his bandages are back and the bags are gone";
  EXPECT_EQ(held(*bob, inv::item::Bandage), bob_bandages);
  EXPECT_EQ(held(*bob, inv::item::Arrow), bob_arrows) << "Ann's offer did not go to Bob";
  EXPECT_EQ(open_trades(), 0u);

  auto back = enter("trade-quit-ann");
  ASSERT_TRUE(back->id);
  // The record comes from the store's worker thread: a wait in real time.
  EXPECT_TRUE(tick_until([&](ecs::World& w) { return held_in(w, *back, inv::item::Arrow) == ann_arrows; }))
      << "the saved inventory holds the offer";
  EXPECT_TRUE(run_until({back.get()}, [&] { return told_count(back->heard, inv::item::Arrow) == ann_arrows; }))
      << "and the client is told so";
}

// A server with room for two players.
class FullServerTradeFlow : public TradeFlow {
 protected:
  FullServerTradeFlow() { extra_environment_.push_back({"VELMORAN__SERVER__CONNECTIONS_LIMIT", "2"}); }
};

// Ann, mid-trade, loses her connection and signs in again while her player
// waits, on a server whose two places her player and Bob's fill: taking her
// player back adds none, so she is not turned away. Her client is told at
// once what her inventory holds and of the open trade, with both bags; Bob,
// who kept her in view, gets her inventory, transform and level again.
TEST_F(FullServerTradeFlow, AReturningTraderGetsItsInventoryAndItsOpenTradeAtOnce) {
  auto ann = enter("restore-ann");
  auto bob = enter("restore-bob");
  ASSERT_TRUE(ann->id && bob->id);
  const std::vector<Player*> both = {ann.get(), bob.get()};
  const Vec2 at = position_of(ann->entity);
  place(*bob, {at.x + 3.0f, at.y});
  run(both, 3);
  const std::optional<std::int32_t> arrows = give(*ann, inv::item::Arrow, 9);
  ASSERT_TRUE(give(*ann, inv::item::Rock, 5));
  ASSERT_TRUE(arrows);
  const std::int64_t ann_rocks = held(*ann, inv::item::Rock);
  const std::optional<Opened> opened = open_trade(*ann, *bob);
  ASSERT_TRUE(opened);
  const std::uint64_t ann_bag = opened->asker.my_bag;
  const std::uint64_t bob_bag = opened->asker.trader_bag;
  put_into_bag(*ann, ann_bag, *arrows);
  ASSERT_TRUE(run_until(both, [&] { return told_bag_holds(*bob, ann_bag, inv::item::Arrow, 9); }));

  ann->client.reset();
  ASSERT_TRUE(tick_until([&](ecs::World& w) { return !w.get<NetworkComponent>(ann->entity)->connection; }));
  run({bob.get()}, 3);
  const std::size_t bob_from = bob->heard.size();

  Player back;
  back.client = connect();
  const auto [returning, challenge] = join(*back.client);
  sign_in(returning, "restore-ann");
  protos::Spawn request;
  request.nickname = "Ann";
  request.spawn_code = velmoran::testing::test_spawn_code(secret_, challenge);
  send(back, request);
  ASSERT_TRUE(tick_until([&](ecs::World& w) {
    return w.is_alive(ann->entity) && w.get<NetworkComponent>(ann->entity)->connection.has_value();
  })) << "the waiting player is taken back";
  back.entity = ann->entity;
  back.id = ann->id;
  const std::vector<Player*> now_both = {&back, bob.get()};
  run(now_both, 3);

  EXPECT_TRUE(all_of<protos::ServerLockdown>(back.heard).empty()) << "not turned away as a full server";
  EXPECT_EQ(told_count(back.heard, inv::item::Rock), ann_rocks) << "the inventory is told at once";
  const auto trades = all_of<protos::RPCOpenTrade>(back.heard);
  ASSERT_EQ(trades.size(), 1u) << "the open trade is told at once";
  EXPECT_EQ(trades[0].trader, bob->id);
  EXPECT_EQ(trades[0].my_bag, ann_bag);
  EXPECT_EQ(trades[0].trader_bag, bob_bag);
  EXPECT_FALSE(trades[0].self_ready || trades[0].trader_ready);
  EXPECT_TRUE(told_bag_holds(back, ann_bag, inv::item::Arrow, 9)) << "with the offer in its bag";
  EXPECT_EQ(open_trades(), 1u);

  bob->heard.erase(bob->heard.begin(), bob->heard.begin() + static_cast<std::ptrdiff_t>(bob_from));
  EXPECT_FALSE(component_about<protos::InventoryComponentRepl>(bob->heard, ann->id).empty());
  EXPECT_FALSE(component_about<protos::TransformComponentRepl>(bob->heard, ann->id).empty());
  EXPECT_FALSE(component_about<protos::ExperienceComponentRepl>(bob->heard, ann->id).empty());
}

}  // namespace
}  // namespace velmoran::server::trade_flow_test_cases
