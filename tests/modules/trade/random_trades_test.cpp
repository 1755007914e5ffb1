// Seeded random play: players ask, accept, refuse, move items in and out of
// bags (their own and the partner's), declare themselves ready, walk off,
// die, are kicked (alone or both traders at once), close, log out and join,
// some with full inventories, with time jumps that let requests and trades
// expire. After every tick each item unit is in exactly one place: a live
// inventory, a live bag, a drop, or a saved inventory.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <map>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "modules/network/protos/auth.msg.h"
#include "modules/trade/trade_world.h"

namespace velmoran::modules::trade::testing {
namespace random_trades_cases {

using std::chrono::milliseconds;
using Units = std::map<inventory::ItemType, std::uint64_t>;

struct Play {
  TradeWorld w;
  std::mt19937 rng;
  std::vector<Trader> players;
  std::map<std::uint32_t, int> dead_for;  // entity index -> ticks until revived
  std::vector<ecs::Entity> logged_out;
  Units created;
  int joined = 0;
  inventory::ItemsDatabase items = test_items();
  std::map<std::string, std::pair<std::string, Units>> saved_cache;

  explicit Play(unsigned seed) : rng(seed) {
    for (int i = 0; i < 6; ++i) join(i < 2);
  }

  int pick(int n) { return std::uniform_int_distribution<int>(0, n - 1)(rng); }
  bool chance(int percent) { return pick(100) < percent; }
  const Trader& any_player() { return players[static_cast<std::size_t>(pick(static_cast<int>(players.size())))]; }

  void join(bool full) {
    const Trader t = w.trader("p" + std::to_string(joined++), {static_cast<float>(pick(12)), static_cast<float>(pick(4))});
    auto& grid = w.inventory(t).grid.slots;
    const int filled = full ? static_cast<int>(grid.size()) : 4 + pick(8);
    for (int i = 0; i < filled; ++i) {
      static constexpr inventory::ItemType kinds[] = {item::Log, item::Rock, item::Sword};
      const inventory::ItemType kind = kinds[pick(3)];
      const std::uint64_t count = kind == item::Sword ? 1 : static_cast<std::uint64_t>(full ? 100 : 1 + pick(100));
      grid[static_cast<std::size_t>(i)].stack = stack(kind, count);
      created[kind] += count;
    }
    players.push_back(t);
  }

  // Every empty slot of the player's grid gets a new stack: what comes back
  // to the player from now on may not fit.
  void fill_up(const Trader& t) {
    for (auto& slot : w.inventory(t).grid.slots) {
      if (slot.stack) continue;
      slot.stack = stack(item::Rock, 100);
      created[item::Rock] += 100;
    }
  }

  // A trade whose content stood still for the ready delay, if any.
  const Trade* still_trade() {
    for (const Trade& trade : w.book().trades) {
      if (w.now - trade.changed_at >= kReadyDelay) return &trade;
    }
    return nullptr;
  }

  // The bag ids of the player's open trade: its own, then the partner's.
  std::vector<std::uint64_t> trade_bags(const Trader& t) {
    for (const Trade& trade : w.book().trades) {
      const bool is_a = trade.side_a.trader == t.entity;
      if (!is_a && trade.side_b.trader != t.entity) continue;
      std::vector<std::uint64_t> ids;
      for (const ecs::Entity bag : {is_a ? trade.side_a.bag : trade.side_b.bag, is_a ? trade.side_b.bag : trade.side_a.bag}) {
        if (const auto* id = w.world.get<id::IdComponent>(bag)) ids.push_back(id->id);
      }
      return ids;
    }
    return {};
  }
  std::uint64_t some_bag(const Trader& t) {
    const auto bags = trade_bags(t);
    if (bags.empty() || chance(5)) return 987654321;
    return bags[chance(75) ? 0 : bags.size() - 1];
  }

  void act() {
    if (players.size() < 2) return;
    const Trader& p = any_player();
    const Trader& q = any_player();
    switch (pick(16)) {
      case 0:
      case 1:
        if (chance(10)) {
          protos::PlayerTradeRequest m;
          m.id = 987654321;
          w.send(p, m);
        } else {
          w.ask(p, q);
        }
        break;
      case 2:
      case 3: {
        // Mostly a request that waits for p, else anyone.
        std::uint64_t from = chance(10) ? 987654321 : q.id;
        for (const TradeRequest& r : w.book().requests) {
          const auto* id = w.world.get<id::IdComponent>(r.from);
          if (r.to == p.entity && id != nullptr && chance(80)) from = id->id;
        }
        w.accept(p, from);
        break;
      }
      case 4:
        w.refuse(p, q.id);
        break;
      case 5:
      case 6:
        // Both traders of a trade that stood still long enough, now and then.
        if (const Trade* trade = still_trade(); trade != nullptr && chance(60)) {
          for (const ecs::Entity trader : {trade->side_a.trader, trade->side_b.trader}) {
            for (const Trader& t : players) {
              if (t.entity == trader) w.ready(t, true);
            }
          }
        } else {
          w.ready(p, !chance(20));
        }
        break;
      case 7:
      case 8:
        w.put(p, some_bag(p), pick(45));
        break;
      case 9: {
        const std::uint64_t bag = some_bag(p);
        if (chance(40)) {
          protos::InputGetItemFromBag m;
          m.id = bag;
          m.index = pick(20);
          w.send(p, m);
        } else if (chance(50)) {
          protos::InputSwapBagItemAndCursor m;
          m.id = bag;
          m.index = pick(20);
          m.half = chance(50);
          w.send(p, m);
        } else {
          protos::InputGetAllFromBag m;
          m.id = bag;
          w.send(p, m);
        }
        break;
      }
      case 10:
        if (chance(75)) break;  // deaths are rarer than trades
        w.set_health(p, 0.0f);
        dead_for[p.entity.index] = 1 + pick(5);
        break;
      case 11:
        w.move_to(p, {static_cast<float>(pick(16)), static_cast<float>(pick(4))});
        break;
      case 12:
        if (chance(70)) break;  // players stay a while
        if (chance(30)) {
          w.kick(network::kick(p.entity, "By Administrator"));
        } else if (chance(50)) {
          p.client->send(network::InboundEvent::close("bye"));
        } else {
          // A logged-out player leaves with its saved inventory; the test
          // hands it nothing more.
          w.send(p, protos::RequestLogout{});
          logged_out.push_back(p.entity);
        }
        break;
      case 13:
        // Both traders of a trade leave in the same tick.
        if (!w.book().trades.empty() && chance(15)) {
          const Trade& trade = w.book().trades[static_cast<std::size_t>(pick(static_cast<int>(w.book().trades.size())))];
          w.kick(network::kick(trade.side_a.trader, "By Administrator"));
          w.kick(network::kick(trade.side_b.trader, "By Administrator"));
        }
        break;
      case 14:
        if (players.size() < 8) join(chance(30));
        break;
      case 15:
        fill_up(p);
        break;
    }
  }

  // Everybody sees everybody within 12 units.
  void refresh_views() {
    for (const Trader& a : players) {
      auto& view = w.network(a.entity).in_view;
      view.clear();
      const Vec2 at = w.world.get<TransformComponent>(a.entity)->position.value;
      for (const Trader& b : players) {
        if (b.entity != a.entity && distance(at, w.world.get<TransformComponent>(b.entity)->position.value) < 12.0f) {
          view.insert(b.entity);
        }
      }
    }
  }

  void tick() {
    for (auto it = dead_for.begin(); it != dead_for.end();) {
      if (--it->second > 0) {
        ++it;
        continue;
      }
      for (const Trader& t : players) {
        if (t.entity.index == it->first && w.world.is_alive(t.entity)) w.set_health(t, 100.0f);
      }
      it = dead_for.erase(it);
    }
    while (players.size() < 3) join(chance(30));
    refresh_views();
    for (int n = 1 + pick(3); n > 0; --n) act();
    w.step(chance(4) ? milliseconds(1000 * (1 + pick(30))) : milliseconds(50));
    std::erase_if(players, [&](const Trader& t) {
      return !w.world.is_alive(t.entity) ||
             std::find(logged_out.begin(), logged_out.end(), t.entity) != logged_out.end();
    });
  }

  Units where_the_items_are() {
    Units units;
    for (auto [e, inventory] : ecs::join(w.world.entities(), w.world.read<inventory::InventoryComponent>())) {
      (void)e;
      count_units(inventory, units);
    }
    for (auto [e, bag] : ecs::join(w.world.entities(), w.world.read<inventory::BagComponent>())) {
      (void)e;
      count_units(bag.grid.value, units);
    }
    for (const auto& d : w.drops) units[d.stack.kind()] += d.stack.count;
    for (const auto& [user, text] : w.saved) {
      auto& cached = saved_cache[user];
      if (cached.first != text) {
        auto read = inventory::read_saved_inventory(text, items);
        EXPECT_TRUE(read) << user;
        cached = {text, {}};
        if (read) count_units(read->inventory, cached.second);
      }
      for (const auto& [kind, count] : cached.second) units[kind] += count;
    }
    std::erase_if(units, [](const auto& entry) { return entry.second == 0; });
    return units;
  }
};

TEST(RandomTrades, EveryItemUnitIsInExactlyOnePlaceAfterEveryTick) {
  for (const unsigned seed : {1u, 2u, 3u, 4u}) {
    SCOPED_TRACE("seed " + std::to_string(seed));
    Play play(seed);
    std::size_t trades_opened = 0, exchanges = 0;
    for (int tick = 0; tick < 1500; ++tick) {
      const std::size_t before = play.w.book().trades.size();
      play.tick();
      trades_opened += play.w.book().trades.size() > before ? play.w.book().trades.size() - before : 0;
      const Units units = play.where_the_items_are();
      ASSERT_EQ(units, play.created) << "after tick " << tick;
    }
    for (const auto& e : play.w.analytics) exchanges += e.name == "trade_items";
    // The play reaches the paths it is meant to cover.
    EXPECT_GT(trades_opened, 5u);
    EXPECT_GT(exchanges, 0u);
    EXPECT_FALSE(play.w.drops.empty());
    EXPECT_FALSE(play.w.saved.empty());
  }
}

}  // namespace random_trades_cases
}  // namespace velmoran::modules::trade::testing
