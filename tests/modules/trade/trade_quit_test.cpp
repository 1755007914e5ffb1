// A trader who leaves the game in the middle of a trade: its own offer is
// back in the inventory that is saved for its return, and the partner keeps
// his own offer.
#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "modules/network/protos/auth.msg.h"
#include "modules/trade/trade_world.h"

namespace velmoran::modules::trade::testing {
namespace trade_quit_cases {

using std::chrono::milliseconds;
using Units = std::map<inventory::ItemType, std::uint64_t>;

// An empty result has two causes: no inventory record was stored for this user, or the record
// could not be read. The second also marks the test as failed and lets it go on.
Units saved_units(const TradeWorld& w, const std::string& user) {
  const auto record = w.saved.find(user);
  if (record == w.saved.end()) return {};
  auto read = inventory::read_saved_inventory(record->second, test_items());
  if (!read) {
    ADD_FAILURE() << read.error();
    return {};
  }
  Units units;
  count_units(read->inventory, units);
  return units;
}

// For each case a fresh world puts both offers into the trade bags, one way of leaving runs, and
// then the saved records, the drops and the partner's inventory are compared with what each trader
// owned before.
TEST(TradeQuit, ALeavingTradersOfferIsInItsSavedInventoryAndThePartnerKeepsHis) {
  // `leave` returns how many rocks it handed b on the way.
  using Leave = std::function<std::uint64_t(TradeWorld&, const Trader& a, const Trader& b, std::uint64_t b_bag)>;
  const auto kick_a = [](TradeWorld& w, const Trader& a, const Trader&, std::uint64_t) -> std::uint64_t {
    w.kick(network::kick(a.entity, "By Administrator"));
    return 0;
  };
  struct Case {
    const char* name;
    Leave leave;
    bool b_leaves;
    // The default lets the other rows leave it out.
    bool a_full = false;  // a's inventory filled up after the offer
  };
  const Case cases[] = {
      {"a is kicked", kick_a, false},
      {"a closes and its 60 s run out while b keeps the trade going",
       [](TradeWorld& w, const Trader& a, const Trader& b, std::uint64_t b_bag) -> std::uint64_t {
         a.client->send(network::InboundEvent::close("bye"));
         std::uint64_t given = 0;
         // a's quit ends the loop. The bound of slot 30 stops it after ten rounds if a stays
         // alive, so a missing quit shows up as a failure and not as a hang.
         for (std::size_t slot = 20; w.world.is_alive(a.entity) && slot < 30; ++slot) {
           EXPECT_EQ(w.book().trades.size(), 1u) << "the trade lasts until a's final quit";
           // The rock is written straight into a slot the first offer did not use, then offered by
           // message, so b's side of the trade changes in each round.
           w.inventory(b).grid.slots[slot].stack = stack(item::Rock, 1);
           ++given;
           w.put(b, b_bag, static_cast<std::int32_t>(slot));
           w.step(milliseconds(20'000));
         }
         return given;
       },
       false},
      {"a logs out",
       [](TradeWorld& w, const Trader& a, const Trader&, std::uint64_t) -> std::uint64_t {
         w.send(a, protos::RequestLogout{});
         return 0;
       },
       false},
      {"both are kicked in the same tick",
       [](TradeWorld& w, const Trader& a, const Trader& b, std::uint64_t) -> std::uint64_t {
         // Both kicks are issued before the next step, so neither trader sees a tick in which the
         // other is already gone.
         w.kick(network::kick(a.entity, "By Administrator"));
         w.kick(network::kick(b.entity, "By Administrator"));
         return 0;
       },
       true},
      {"the server stops",
       [](TradeWorld& w, const Trader&, const Trader&, std::uint64_t) -> std::uint64_t {
         // Called on the world directly, between two steps; the steps after `leave` carry the
         // quits through.
         network::quit_every_client(w.world);
         return 0;
       },
       true},
      {"a is kicked with a full inventory", kick_a, false, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TradeWorld w;
    // The traders stand at different spots, so the position of a drop tells at whose feet it fell.
    const Trader a = w.trader("a", {4, 5}), b = w.trader("b", {6, 5});
    const auto [to_a, to_b] = w.open(a, b);
    w.inventory(a).grid.slots[10].stack = stack(item::Log, 5);
    w.inventory(a).grid.slots[11].stack = stack(item::Sword, 1);
    w.inventory(b).grid.slots[10].stack = stack(item::Rock, 3);
    // These are messages: nothing moves until the step below delivers them and the inventory input
    // system handles them.
    w.put(a, to_a.my_bag, 10);
    w.put(a, to_a.my_bag, 11);
    w.put(b, to_b.my_bag, 10);
    w.step();
    ASSERT_EQ(held(w, a, item::Log) + held(w, b, item::Rock), 0u) << "both offers are in the bags";
    // Done after the offers have left the inventory, as it overwrites all grid slots, 10 and 11
    // among them.
    if (c.a_full) {
      for (auto& slot : w.inventory(a).grid.slots) slot.stack = stack(item::Rock, 100);
    }
    const std::uint64_t given = c.leave(w, a, b, to_b.my_bag);
    w.step();
    w.run_for(milliseconds(1000));

    ASSERT_FALSE(w.world.is_alive(a.entity));
    EXPECT_TRUE(w.book().trades.empty());
    // The maps are compared whole, so a rock of b's in a's record would fail as surely as a
    // missing log.
    Units a_expected{{item::Log, 5}, {item::Sword, 1}};
    if (c.a_full) {
      // 45 grid slots of 100 rocks make 4500. No slot is left for the logs or the sword, so the
      // two offered stacks become two drops.
      a_expected = {{item::Rock, 4500}};
      ASSERT_EQ(w.drops.size(), 2u) << "what does not fit falls at a's own feet";
      for (const auto& d : w.drops) {
        EXPECT_EQ(d.position.x, 4.0f);
        EXPECT_EQ(d.position.y, 5.0f);
      }
    } else {
      EXPECT_TRUE(w.drops.empty()) << "nothing falls at the partner's feet";
    }
    EXPECT_EQ(saved_units(w, a.user), a_expected);
    if (c.b_leaves) {
      EXPECT_EQ(saved_units(w, b.user), (Units{{item::Rock, 3}}));
    } else {
      // With three rounds in the closing case b would hold 3 + 3 = 6 rocks; in the other cases
      // `given` is 0.
      EXPECT_EQ(held(w, b, item::Rock), 3u + given) << "b's own offer is back with b";
      EXPECT_EQ(w.saved.count(b.user), 0u);
    }
  }
}

}  // namespace trade_quit_cases
}  // namespace velmoran::modules::trade::testing
