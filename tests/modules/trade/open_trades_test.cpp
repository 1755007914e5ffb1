// Open trades: the ready flags and their delay, item moves, the exchange,
// every way a trade ends without one, and the partner's bag that a player
// sees but cannot change.
#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "modules/trade/trade_world.h"

namespace velmoran::modules::trade::testing {
namespace open_trades_cases {

using std::chrono::milliseconds;

// Two players with an open trade; each notice names the receiver's bag.
struct Opened {
  TradeWorld w;
  Trader a = w.trader("a");
  Trader b = w.trader("b", {2, 0});
  std::uint64_t a_bag = 0;
  std::uint64_t b_bag = 0;

  Opened() {
    const auto [to_a, to_b] = w.open(a, b);
    a_bag = to_a.my_bag;
    b_bag = to_b.my_bag;
  }
  // Puts stacks into the trader's grid from slot 10 on and moves them into its bag.
  void offer(const Trader& t, std::vector<inventory::ItemStack> stacks) {
    std::int32_t index = 10;
    for (auto& s : stacks) {
      w.inventory(t).grid.slots[static_cast<std::size_t>(index)].stack = std::move(s);
      w.put(t, &t == &a ? a_bag : b_bag, index++);
    }
    w.step();
  }
  const Trade& trade() { return w.book().trades.at(0); }
};

TEST(OpenTrades, AReadyFlagCountsOnlyOnceTheContentStoodStillThreeWholeSeconds) {
  struct Case {
    const char* name;
    bool moved;                // an item moved in after the opening
    milliseconds still;        // from the last change to the ready message
    bool counts;
  };
  const Case cases[] = {
      {"2.95 s after a move", true, milliseconds(2950), false},
      {"3 s after a move", true, milliseconds(3000), true},
      {"2.5 s after the opening", false, milliseconds(2500), false},
      {"3 s after the opening", false, milliseconds(3000), true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Opened o;
    if (c.moved) o.offer(o.a, {stack(item::Log, 5)});
    const TradeClock::time_point changed = o.trade().changed_at;
    o.w.step(c.still - std::chrono::duration_cast<milliseconds>(o.w.now - changed) - milliseconds(50));
    o.w.ready(o.a, true);
    o.w.step();
    ASSERT_EQ(o.w.now - changed, c.still);
    EXPECT_EQ(o.trade().side_a.ready, c.counts);
    const auto to_a = o.w.open_notice(o.a), to_b = o.w.open_notice(o.b);
    EXPECT_EQ(to_a.has_value(), c.counts);
    EXPECT_EQ(to_b.has_value(), c.counts);
    if (c.counts && to_a && to_b) {
      EXPECT_TRUE(to_a->self_ready);
      EXPECT_FALSE(to_a->trader_ready);
      EXPECT_TRUE(to_b->trader_ready);
      EXPECT_FALSE(to_b->self_ready);
    }
    if (!c.counts) continue;
    o.w.ready(o.a, true);
    o.w.step();
    EXPECT_FALSE(o.w.open_notice(o.a)) << "the same flag again changes nothing";
    o.w.ready(o.a, false);
    o.w.step();
    EXPECT_FALSE(o.trade().side_a.ready);
    EXPECT_FALSE(o.w.open_notice(o.a)->self_ready);
  }
}

TEST(OpenTrades, MovingAnItemClearsBothReadyFlagsAndTellsBothPlayers) {
  struct Case {
    const char* name;
    bool a_ready;
    bool notices;  // RPCOpenTrade in the tick of the move
  };
  const Case cases[] = {
      {"nobody ready", false, false},
      {"a ready, b moves", true, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Opened o;
    o.w.step(milliseconds(3000));
    if (c.a_ready) {
      o.w.ready(o.a, true);
      o.w.step();
      ASSERT_TRUE(o.trade().side_a.ready);
    }
    o.offer(o.b, {stack(item::Rock, 3)});
    EXPECT_FALSE(o.trade().side_a.ready);
    EXPECT_FALSE(o.trade().side_b.ready);
    EXPECT_EQ(o.trade().changed_at, o.w.now);
    const auto to_a = o.w.open_notice(o.a), to_b = o.w.open_notice(o.b);
    EXPECT_EQ(to_a.has_value(), c.notices);
    EXPECT_EQ(to_b.has_value(), c.notices);
    if (to_a) {
      EXPECT_FALSE(to_a->self_ready || to_a->trader_ready);
    }
    // Ready too soon after the move: ignored, so no exchange either.
    o.w.ready(o.a, true);
    o.w.ready(o.b, true);
    o.w.step();
    EXPECT_EQ(o.w.book().trades.size(), 1u);
  }
}

TEST(OpenTrades, WhenBothAreReadyEachReceivesTheOthersOffer) {
  struct Case {
    const char* name;
    std::vector<inventory::ItemStack> (*a_offer)();
    std::vector<inventory::ItemStack> (*b_offer)();
    std::map<inventory::ItemType, std::uint64_t> a_gets, b_gets;
    // "entity type sum", one per analytics event, in any order.
    std::vector<std::string> events;
  };
  const Case cases[] = {
      {"five logs for nothing", [] { return std::vector{stack(item::Log, 5)}; },
       [] { return std::vector<inventory::ItemStack>{}; }, {}, {{item::Log, 5}}, {"b log 0.05"}},
      {"logs and a sword for rocks",
       [] {
         return std::vector{stack(item::Log, 100), stack(item::Log, 100), stack(item::Sword, 1), stack(item::Log, 50),
                            stack(item::Log, 50)};
       },
       [] { return std::vector{stack(item::Rock, 30)}; }, {{item::Rock, 30}}, {{item::Log, 300}, {item::Sword, 1}},
       {"a rock 0.3", "b log 3", "b sword 1"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Opened o;
    o.offer(o.a, c.a_offer());
    o.offer(o.b, c.b_offer());
    o.w.step(milliseconds(3000));
    o.w.analytics.clear();
    o.w.quests.clear();
    for (const auto* who : {&o.a, &o.b}) o.w.world.insert(who->entity, accounts::AutoSaveComponent{});
    o.w.ready(o.a, true);
    o.w.ready(o.b, true);
    o.w.step();

    EXPECT_TRUE(o.w.book().trades.empty());
    for (const auto* who : {&o.a, &o.b}) {
      // Saved together in the next tick: a crash cannot keep one side's
      // record from before the exchange beside the other's from after it.
      EXPECT_TRUE(o.w.world.get<accounts::AutoSaveComponent>(who->entity)->save) << who->user;
    }
    for (const auto& [who, expected] : {std::pair{&o.a, &c.a_gets}, std::pair{&o.b, &c.b_gets}}) {
      std::map<inventory::ItemType, std::uint64_t> units;
      count_units(o.w.inventory(*who), units);
      std::erase_if(units, [](const auto& e) { return e.second == 0; });
      EXPECT_EQ(units, *expected) << who->user;
    }
    EXPECT_TRUE(o.w.drops.empty());
    EXPECT_EQ(o.w.bag(o.a_bag), nullptr) << "the bags are gone after the anchor clean-up";
    EXPECT_EQ(o.w.bag(o.b_bag), nullptr);
    std::vector<std::string> events;
    for (const auto& e : o.w.analytics) {
      if (e.name != "trade_items") continue;
      events.push_back(std::string(e.entity == o.a.entity ? "a" : "b") + " " + e.properties.at("type") + " " +
                       e.properties.at("sum"));
    }
    std::sort(events.begin(), events.end());
    EXPECT_EQ(events, c.events);
    // One quest event per stack handed out; the last one of a kind reports
    // what the player holds in the end.
    std::map<std::pair<bool, inventory::ItemType>, std::uint32_t> last;
    for (const auto& q : o.w.quests) {
      EXPECT_EQ(q.kind, kQuestTradeItems);
      last[{q.entity == o.a.entity, q.a}] = q.count;
    }
    std::map<std::pair<bool, inventory::ItemType>, std::uint32_t> holds;
    for (const auto& [who, gets] : {std::pair{&o.a, &c.a_gets}, std::pair{&o.b, &c.b_gets}}) {
      for (const auto& [kind, count] : *gets) holds[{who == &o.a, kind}] = static_cast<std::uint32_t>(count);
    }
    EXPECT_EQ(last, holds);
  }
}

TEST(OpenTrades, EveryOtherEndGivesEachPlayerHisOwnOfferBack) {
  struct Case {
    const char* name;
    std::function<void(Opened&)> end;
    bool a_full = false;  // a's inventory filled up after the offer
  };
  const Case cases[] = {
      {"b refuses the trade", [](Opened& o) { o.w.refuse(o.b, o.a.id); }},
      {"a refuses the trade", [](Opened& o) { o.w.refuse(o.a, o.b.id); }},
      {"a dies", [](Opened& o) { o.w.set_health(o.a, 0.0f); }},
      {"b's bag leaves b's open bags",
       [](Opened& o) {
         const auto bag = *o.w.world.fetch<id::EntityTable>().entity_of(o.b_bag);
         o.w.network(o.b.entity).open_bags.erase(bag);
       }},
      {"60 s without a move, a ready",
       [](Opened& o) {
         o.w.step(milliseconds(3000));
         o.w.ready(o.a, true);
         o.w.step();
         ASSERT_TRUE(o.trade().side_a.ready);
         o.w.step(std::chrono::duration_cast<milliseconds>(o.trade().changed_at + kTradeLifetime - o.w.now) -
                  milliseconds(50));
         ASSERT_EQ(o.w.book().trades.size(), 1u) << "still open just before the minute";
       }},
      {"b refuses, a's inventory is full", [](Opened& o) { o.w.refuse(o.b, o.a.id); }, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Opened o;
    o.offer(o.a, {stack(item::Log, 5), stack(item::Sword, 1), stack(item::Sword, 1)});
    o.offer(o.b, {stack(item::Rock, 3)});
    if (c.a_full) {
      for (auto& slot : o.w.inventory(o.a).grid.slots) slot.stack = stack(item::Rock, 100);
    }
    o.w.move_to(o.a, {4, 5});
    c.end(o);
    o.w.step();

    EXPECT_TRUE(o.w.book().trades.empty());
    EXPECT_TRUE(o.w.network(o.a.entity).open_bags.empty()) << "the trade's bags leave the open bags with it";
    EXPECT_TRUE(o.w.network(o.b.entity).open_bags.empty());
    EXPECT_EQ(held(o.w, o.b, item::Rock), 3u);
    if (!c.a_full) {
      EXPECT_EQ(held(o.w, o.a, item::Log), 5u);
      EXPECT_EQ(held(o.w, o.a, item::Sword), 2u);
      EXPECT_TRUE(o.w.drops.empty());
      continue;
    }
    // What does not fit lies at a's feet: the swords one by one, the logs as one stack.
    std::vector<std::string> dropped;
    for (const auto& d : o.w.drops) {
      EXPECT_EQ(d.position.x, 4.0f);
      EXPECT_EQ(d.position.y, 5.0f);
      dropped.push_back(std::string(inventory::item_type_name(d.stack.kind())) + " " + std::to_string(d.stack.count));
    }
    EXPECT_EQ(dropped, (std::vector<std::string>{"sword 1", "sword 1", "log 5"}));
  }
}

TEST(OpenTrades, ThePartnersBagCanBeSeenButNotChanged) {
  struct Case {
    const char* name;
    std::function<void(Opened&, std::uint64_t bag)> request;
    bool own_bag_changes;  // the same request on the player's own bag
  };
  const Case cases[] = {
      {"swap with the cursor",
       [](Opened& o, std::uint64_t bag) {
         protos::InputSwapBagItemAndCursor m;
         m.id = bag;
         m.index = 0;
         o.w.send(o.a, m);
       },
       true},
      {"take everything",
       [](Opened& o, std::uint64_t bag) {
         protos::InputGetAllFromBag m;
         m.id = bag;
         o.w.send(o.a, m);
       },
       true},
      {"take one slot",
       [](Opened& o, std::uint64_t bag) {
         protos::InputGetItemFromBag m;
         m.id = bag;
         m.index = 0;
         o.w.send(o.a, m);
       },
       true},
      {"put a grid slot in", [](Opened& o, std::uint64_t bag) { o.w.put(o.a, bag, 3); }, true},
      {"put a bound stack in",
       [](Opened& o, std::uint64_t bag) {
         o.w.inventory(o.a).grid.slots[3].stack->lock_hash = "0badf00d";
         o.w.put(o.a, bag, 3);
       },
       false},
  };
  for (const Case& c : cases) {
    for (const bool own : {false, true}) {
      SCOPED_TRACE(std::string(c.name) + (own ? ", own bag" : ", partner's bag"));
      Opened o;
      o.offer(o.a, {stack(item::Rock, 3)});
      o.offer(o.b, {stack(item::Log, 7)});
      o.w.inventory(o.a).grid.slots[3].stack = stack(item::Log, 2);
      o.w.inventory(o.a).cursor.value.stack = stack(item::Log, 1);
      o.w.step(milliseconds(3000));
      o.w.ready(o.b, true);
      o.w.step();
      const std::uint64_t target = own ? o.a_bag : o.b_bag;
      std::map<inventory::ItemType, std::uint64_t> bag_before, inventory_before;
      count_units(o.w.bag(target)->grid.value, bag_before);
      count_units(o.w.inventory(o.a), inventory_before);

      c.request(o, target);
      o.w.step();
      std::map<inventory::ItemType, std::uint64_t> bag_after, inventory_after;
      count_units(o.w.bag(target)->grid.value, bag_after);
      count_units(o.w.inventory(o.a), inventory_after);
      const bool changed = bag_after != bag_before;
      EXPECT_EQ(changed, own && c.own_bag_changes);
      EXPECT_EQ(inventory_after != inventory_before, changed);
      EXPECT_EQ(o.trade().side_b.ready, !changed) << "only a change of content clears the flags";
    }
  }
}

}  // namespace open_trades_cases
}  // namespace velmoran::modules::trade::testing
