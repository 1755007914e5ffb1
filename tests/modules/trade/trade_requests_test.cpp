// Trade requests: who may ask whom, delivery and loss of a request by
// distance, sight and age, acceptance and refusal, bad input and the game
// mode in which nothing of it works.
#include <algorithm>
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <vector>

#include "modules/trade/trade_world.h"

namespace velmoran::modules::trade::testing {
namespace trade_requests_cases {

// Keeps order and duplicates, so a request delivered twice gives two ids and fails a comparison
// with a single one.
std::vector<std::uint64_t> request_ids(const std::vector<protos::PlayerTradeRequest>& messages) {
  std::vector<std::uint64_t> out;
  for (const auto& m : messages) out.push_back(m.id);
  return out;
}
// Reads `from`, the player whose request is gone, where a request message carries its player in
// `id`.
std::vector<std::uint64_t> refused_ids(const std::vector<protos::PlayerTradeRefuse>& messages) {
  std::vector<std::uint64_t> out;
  for (const auto& m : messages) out.push_back(m.from);
  return out;
}

// Each row acts in a fresh world of three players who see each other. After one more step the test
// checks what b received in that step and how many requests stand between a and b.
TEST(TradeRequests, TwoPlayersHoldAtMostOneRequestAndNoneWhileEitherTrades) {
  struct Case {
    const char* name;
    std::function<void(TradeWorld&, const Trader& a, const Trader& b, const Trader& c)> act;
    // A function and not a list, because a's id exists only once the row's world is built. The
    // lambdas below capture nothing and so convert to this pointer type.
    std::vector<std::uint64_t> (*expected_to_b)(const Trader& a);  // PlayerTradeRequest ids b received
  };
  const auto none = [](const Trader&) { return std::vector<std::uint64_t>{}; };
  const auto from_a = [](const Trader& a) { return std::vector<std::uint64_t>{a.id}; };
  const Case cases[] = {
      {"asking oneself", [](TradeWorld& w, const Trader& a, const Trader&, const Trader&) { w.ask(a, a); }, none},
      {"an unknown id",
       [](TradeWorld& w, const Trader& a, const Trader&, const Trader&) {
         protos::PlayerTradeRequest m;
         // An id that none of the three players has.
         m.id = 987654321;
         w.send(a, m);
       },
       none},
      {"twice in one tick",
       [](TradeWorld& w, const Trader& a, const Trader& b, const Trader&) {
         w.ask(a, b);
         w.ask(a, b);
       },
       from_a},
      {"again a tick later",
       [](TradeWorld& w, const Trader& a, const Trader& b, const Trader&) {
         w.ask(a, b);
         w.step();
         w.ask(a, b);
       },
       none},  // the first tick's delivery is not in the last step's messages
      {"a crossing request",
       [](TradeWorld& w, const Trader& a, const Trader& b, const Trader&) {
         // a's request comes first in the inbox and is the one that survives. b's own request must
         // leave no message with a, which the last check of the loop confirms.
         w.ask(a, b);
         w.ask(b, a);
       },
       from_a},
      {"towards a player who trades",
       [](TradeWorld& w, const Trader& a, const Trader& b, const Trader& c) {
         // `open` runs two steps of its own, so the trade already stands when a's request is read.
         w.open(b, c);
         w.ask(a, b);
       },
       none},
      {"from a player who trades",
       [](TradeWorld& w, const Trader& a, const Trader& b, const Trader& c) {
         w.open(a, c);
         w.ask(a, b);
       },
       none},
      {"a request message holding another record",
       [](TradeWorld& w, const Trader& a, const Trader& b, const Trader&) {
         // The message type says request while the record inside is an acceptance. It must be
         // dropped without being read as either.
         protos::PlayerTradeAccept wrong;
         wrong.from = b.id;
         w.inbox.emplace_back(a.entity, protos::AnyMessage{protos::MessageType::PlayerTradeRequest,
                                                           std::make_unique<protos::PlayerTradeAccept>(wrong)});
       },
       none},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TradeWorld w;
    // The third player is called `third` here because `c` is the row.
    const Trader a = w.trader("a"), b = w.trader("b", {1, 0}), third = w.trader("c", {0, 1});
    w.see_each_other(a, b);
    w.see_each_other(b, third);
    w.see_each_other(a, third);
    c.act(w, a, b, third);
    w.step();
    EXPECT_EQ(request_ids(w.sent<protos::PlayerTradeRequest>(b)), c.expected_to_b(a));
    // Counts requests in both directions, as a crossing pair would be two entries with the ends
    // swapped. The sum may also be 0, since most rows create no request.
    std::size_t between = 0;
    for (const TradeRequest& r : w.book().requests) {
      between += (r.from == a.entity && r.to == b.entity) || (r.from == b.entity && r.to == a.entity);
    }
    EXPECT_LE(between, 1u);
    EXPECT_TRUE(w.sent<protos::PlayerTradeRequest>(a).empty()) << "nobody asked a";
  }
}

// Two steps per row: the first makes the request and delivers or refuses it, the second runs after
// b has moved to `later_distance`. The limit itself counts as near enough: 10.0 is delivered,
// 10.01 is not.
TEST(TradeRequests, ARequestLivesWhileBothStandWithinTenInEachOthersView) {
  struct Case {
    const char* name;
    float distance;
    bool a_sees_b;
    bool b_sees_a;
    float later_distance;  // where b stands in the next tick
    bool delivered;
    bool refused;  // b told that the request is gone, by the end of the second tick
  };
  const Case cases[] = {
      {"10.0 apart", 10.0f, true, true, 10.0f, true, false},
      {"10.01 apart", 10.01f, true, true, 10.01f, false, true},
      {"a does not see b", 1.0f, false, true, 1.0f, false, true},
      {"b does not see a", 1.0f, true, false, 1.0f, false, true},
      {"b walks off after delivery", 10.0f, true, true, 10.5f, true, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TradeWorld w;
    const Trader a = w.trader("a"), b = w.trader("b", {c.distance, 0});
    // The views are set one at a time, not through `see_each_other`, because a row may need sight
    // in one direction only.
    if (c.a_sees_b) w.network(a.entity).in_view.insert(b.entity);
    if (c.b_sees_a) w.network(b.entity).in_view.insert(a.entity);
    w.ask(a, b);
    w.step();
    EXPECT_EQ(request_ids(w.sent<protos::PlayerTradeRequest>(b)).size(), c.delivered ? 1u : 0u);
    // Copied now, because the next step clears the outgoing messages before it does anything else.
    std::vector<std::uint64_t> refusals = refused_ids(w.sent<protos::PlayerTradeRefuse>(b));
    if (!c.delivered) {
      EXPECT_EQ(refusals, std::vector<std::uint64_t>{a.id}) << "told in the same tick";
    }
    w.move_to(b, {c.later_distance, 0});
    w.step();
    // Adding the second step's refusals to the first's shows that b is told once over both ticks.
    // In the last row the first step adds nothing and the move from 10.0 to 10.5 brings the single
    // refusal; in the refused rows before it the second step must add none.
    for (std::uint64_t id : refused_ids(w.sent<protos::PlayerTradeRefuse>(b))) refusals.push_back(id);
    EXPECT_EQ(refusals, c.refused ? std::vector<std::uint64_t>{a.id} : std::vector<std::uint64_t>{});
    EXPECT_EQ(w.book().requests.size(), c.refused ? 0u : 1u);
    EXPECT_TRUE(w.sent<protos::PlayerTradeRefuse>(a).empty()) << "the asking player hears nothing";
  }
}

// The clock is the one the test drives, so the moment of expiry can be met to within one step of
// 50 ms.
TEST(TradeRequests, AnUnansweredRequestDiesSixtySecondsAfterItWasMade) {
  TradeWorld w;
  const Trader a = w.trader("a"), b = w.trader("b", {3, 0});
  w.see_each_other(a, b);
  w.ask(a, b);
  w.step();
  // The lifetime is measured from the request's own creation time, not from the start of the test.
  const TradeClock::time_point made = w.book().requests.at(0).created;
  // Looks one step ahead and stops while the next step would reach the deadline, so every step
  // inside the loop ends before it and must bring no refusal.
  while (w.now + std::chrono::milliseconds(50) < made + kTradeLifetime) {
    w.step();
    ASSERT_TRUE(w.sent<protos::PlayerTradeRefuse>(b).empty());
  }
  ASSERT_EQ(w.book().requests.size(), 1u);
  // This single step crosses the deadline. The request was still there just before it, so its loss
  // belongs to this tick.
  w.step();
  ASSERT_GE(w.now, made + kTradeLifetime);
  EXPECT_EQ(refused_ids(w.sent<protos::PlayerTradeRefuse>(b)), std::vector<std::uint64_t>{a.id});
  EXPECT_TRUE(w.book().requests.empty());
}

// Three requests stand: a to b, c to b and a to d. When b accepts a, the other two must go as
// well, since each has a or b at one end.
TEST(TradeRequests, AcceptingOpensTheTradeAndDropsEveryOtherRequestOfBothPlayers) {
  TradeWorld w;
  const Trader a = w.trader("a"), b = w.trader("b", {1, 0}), c = w.trader("c", {0, 1}), d = w.trader("d", {1, 1});
  // Puts all four players in each other's view, so that no request is lost for want of sight.
  for (const Trader* x : {&a, &b, &c, &d}) {
    for (const Trader* y : {&a, &b, &c, &d}) {
      if (x != y) w.network(x->entity).in_view.insert(y->entity);
    }
  }
  w.ask(a, b);
  w.ask(c, b);
  w.ask(a, d);
  w.step();
  w.accept(b, a.id);
  w.step();

  ASSERT_EQ(w.book().trades.size(), 1u);
  const Trade& trade = w.book().trades[0];
  // The asking player becomes side a and the accepting one side b.
  EXPECT_EQ(trade.side_a.trader, a.entity);
  EXPECT_EQ(trade.side_b.trader, b.entity);
  EXPECT_EQ(trade.state, TradeState::Sent);
  EXPECT_TRUE(w.book().requests.empty());
  // The notice goes to the player who had been asked and names the one who asked: b hears of c,
  // and d hears of a.
  EXPECT_EQ(refused_ids(w.sent<protos::PlayerTradeRefuse>(b)), std::vector<std::uint64_t>{c.id});
  EXPECT_EQ(refused_ids(w.sent<protos::PlayerTradeRefuse>(d)), std::vector<std::uint64_t>{a.id});
  EXPECT_TRUE(w.sent<protos::PlayerTradeRefuse>(a).empty()) << "the accepted request goes without a word";

  const auto to_a = w.open_notice(a), to_b = w.open_notice(b);
  ASSERT_TRUE(to_a && to_b);
  EXPECT_EQ(to_a->trader, b.id);
  EXPECT_EQ(to_b->trader, a.id);
  // The two notices mirror each other: one player's own bag is the other's partner bag, and the
  // two bags differ.
  EXPECT_EQ(to_a->my_bag, to_b->trader_bag);
  EXPECT_EQ(to_b->my_bag, to_a->trader_bag);
  EXPECT_NE(to_a->my_bag, to_b->my_bag);
  EXPECT_FALSE(to_a->self_ready || to_a->trader_ready || to_b->self_ready || to_b->trader_ready);
  // Both players must have both bags open, so the checks run for four pairs of player and bag.
  for (const Trader* t : {&a, &b}) {
    for (const std::uint64_t bag : {to_a->my_bag, to_b->my_bag}) {
      const auto* made = w.bag(bag);
      ASSERT_NE(made, nullptr);
      EXPECT_EQ(made->grid.value.slots.size(), kTradeBagSlots);
      EXPECT_FALSE(made->locked);
      EXPECT_EQ(made->personal_rule, kTradeBagPersonalRule);
      const auto entity = *w.world.fetch<id::EntityTable>().entity_of(bag);
      const auto opened = w.network(t->entity).open_bags.find(entity);
      ASSERT_NE(opened, w.network(t->entity).open_bags.end());
      // A bag's container is the player whose offer it holds, whoever is looking: in b's list a's
      // bag still names a.
      EXPECT_EQ(opened->second.container, bag == to_a->my_bag ? a.entity : b.entity);
      EXPECT_EQ(opened->second.distance, kTradeDistance);
      // Shown to the player beside its view, so that its client gets the contents.
      const auto& attached = w.network(t->entity).attached;
      EXPECT_TRUE(std::any_of(attached.begin(), attached.end(), [&](const network::AttachedView& view) {
        return view.shown == entity && view.anchor == t->entity;
      }));
    }
  }
}

// An acceptance naming an id nobody has is dropped alone: the acceptances
// before and after it in the tick open their trades and the tick's refusals
// are carried out.
TEST(TradeRequests, AnAcceptNamingAnUnknownIdSpoilsNoOtherAcceptOrRefusal) {
  // Three separate pairs, about 20 apart, which is beyond the reach of a request; within a pair
  // the players stand 1 apart.
  TradeWorld w;
  const Trader a = w.trader("a"), b = w.trader("b", {1, 0});
  const Trader c = w.trader("c", {20, 0}), d = w.trader("d", {21, 0});
  const Trader e = w.trader("e", {40, 0}), f = w.trader("f", {41, 0});
  w.see_each_other(a, b);
  w.see_each_other(c, d);
  w.see_each_other(e, f);
  w.ask(a, b);
  w.ask(c, d);
  w.ask(e, f);
  w.step();
  // All four messages are handled in one tick. The unknown id stands between two good acceptances,
  // so giving up at it would lose the trade of c and d as well as the refusal.
  w.accept(b, a.id);
  w.accept(b, 987654321);
  w.accept(d, c.id);
  w.refuse(f, e.id);
  w.step();

  ASSERT_EQ(w.book().trades.size(), 2u);
  // The trades stand in the order in which their acceptances were read.
  EXPECT_EQ(w.book().trades[0].side_a.trader, a.entity);
  EXPECT_EQ(w.book().trades[1].side_a.trader, c.entity);
  EXPECT_TRUE(w.open_notice(a) && w.open_notice(b) && w.open_notice(c) && w.open_notice(d));
  EXPECT_TRUE(w.book().requests.empty());
  EXPECT_EQ(refused_ids(w.sent<protos::PlayerTradeRefuse>(f)), std::vector<std::uint64_t>{e.id});
}

// In no row may a trade open or b be sent anything in the last step. What differs is whether the
// request outlives the wrong message.
TEST(TradeRequests, WrongAcceptsAndRefusalsOpenNoTrade) {
  struct Case {
    const char* name;
    // When true, no step runs between the request and the act, so both are read in the same tick,
    // the request first.
    bool before_delivery;  // sent in the tick the request is made
    std::function<void(TradeWorld&, const Trader& a, const Trader& b)> act;
    bool request_stays;
  };
  const Case cases[] = {
      // The acceptance is read before the new request is delivered: it takes
      // the request away, and nobody hears of it.
      {"accepting before delivery", true, [](TradeWorld& w, const Trader& a, const Trader& b) { w.accept(b, a.id); },
       false},
      {"the asking player accepting", false,
       [](TradeWorld& w, const Trader& a, const Trader& b) { w.accept(a, b.id); }, true},
      {"refusing an unknown id", false, [](TradeWorld& w, const Trader&, const Trader& b) { w.refuse(b, 987654321); },
       true},
      {"the asking player refusing", false,
       [](TradeWorld& w, const Trader& a, const Trader& b) { w.refuse(a, b.id); }, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TradeWorld w;
    const Trader a = w.trader("a"), b = w.trader("b", {1, 0});
    w.see_each_other(a, b);
    w.ask(a, b);
    if (!c.before_delivery) w.step();
    c.act(w, a, b);
    w.step();
    EXPECT_TRUE(w.book().trades.empty());
    EXPECT_FALSE(w.open_notice(a) || w.open_notice(b));
    // Stops the row on a mismatch, as the check below indexes the first request.
    ASSERT_EQ(w.book().requests.size(), c.request_stays ? 1u : 0u);
    if (c.request_stays) {
      // The request is still in the state it had after delivery and can be answered properly.
      EXPECT_EQ(w.book().requests[0].state, TradeState::Sent);
    }
    EXPECT_TRUE(w.sent<protos::PlayerTradeRefuse>(b).empty());
    EXPECT_TRUE(w.sent<protos::PlayerTradeRequest>(b).empty());
  }
}

// The trade is opened and filled in the default mode first. After the switch the test sends
// messages, kills one player and lets time pass, and expects the book to stay exactly as it was.
TEST(TradeRequests, InBattleRoyaleNothingOfTradingWorks) {
  TradeWorld w;
  const Trader a = w.trader("a"), b = w.trader("b", {1, 0}), c = w.trader("c", {0, 1});
  w.inventory(a).grid.slots[0].stack = stack(item::Log, 5);
  w.open(a, b);
  // The notice must be read before the next step, which clears the outgoing messages.
  w.put(a, w.open_notice(a)->my_bag, 0);
  // c can see a and stands near, so the mode alone keeps its later request from being made.
  w.see_each_other(a, c);
  w.step();
  // Taken after the offer was put in, so that any later change to the trade would show against it.
  const TradeClock::time_point changed = w.book().trades.at(0).changed_at;

  w.world.fetch_mut<gamemode::GameModeResource>().mode = gamemode::GameMode::BattleRoyale;
  // Drops the entries of the earlier ticks. An entry for the trade system at the end could then
  // only come from a run in the new mode.
  w.world.fetch_mut<core::gameworld::PerfStatistics>().records.clear();
  w.ask(c, a);
  w.ready(a, true);
  w.refuse(b, a.id);
  w.set_health(b, 0.0f);
  // 61 seconds in 122 steps of half a second, past the age at which a trade would otherwise end.
  // The messages queued above arrive in the first of them.
  w.run_for(std::chrono::seconds(61));

  EXPECT_TRUE(w.book().requests.empty());
  ASSERT_EQ(w.book().trades.size(), 1u) << "neither refusal, death nor age ends it";
  EXPECT_EQ(w.book().trades[0].changed_at, changed);
  EXPECT_FALSE(w.book().trades[0].side_a.ready);
  EXPECT_FALSE(w.world.fetch<core::gameworld::PerfStatistics>().records.contains("TradeSystem"));
  // The logs have not come back to the inventory, as they would have if the trade had ended.
  EXPECT_EQ(held(w, a, item::Log), 0u) << "the offer stays in the bag";
}

}  // namespace trade_requests_cases
}  // namespace velmoran::modules::trade::testing
