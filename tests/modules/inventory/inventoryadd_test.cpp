// Items given to players: placed in the grid, paid out as coins, dropped or
// refused when they do not fit, and reported as quest progress.
#include "modules/inventory/systems/inventoryadd.h"

#include <gtest/gtest.h>

#include <limits>
#include <memory>
#include <string>
#include <variant>
#include <vector>

#include "modules/inventory/item_stack.h"
#include "modules/network/protos/rpc.msg.h"

namespace velmoran::modules::inventory {
namespace inventoryadd_cases {

ItemStack stack_of(ItemType kind, std::uint64_t limit, std::uint64_t count) {
  ItemInfo info;
  info.item_type = kind;
  info.stack = limit;
  return make_item_stack(info, count);
}

struct AddWorld {
  ecs::World world;
  InventoryAddSystem system;
  std::shared_ptr<authentication::RepositoryQueue> requests = std::make_shared<authentication::RepositoryQueue>(64);
  ecs::ReaderId quests, analytics, drops;

  AddWorld() {
    world.register_component<InventoryComponent>();
    world.register_component<TransformComponent>();
    world.register_component<network::NetworkComponent>();
    world.register_component<authentication::AuthenticationComponent>();
    world.insert_resource(core::gameworld::PerfStatistics{});
    world.insert_resource(authentication::AuthCache{});
    world.insert_resource(authentication::RepositoryChannel{authentication::RepositorySender(requests)});
    world.insert_resource(ecs::EventChannel<InventoryAddEvent>{});
    quests = world.insert_resource(ecs::EventChannel<progression::QuestEvent>{}).register_reader();
    analytics = world.insert_resource(ecs::EventChannel<accounts::AnalyticsEvent>{}).register_reader();
    drops = world.insert_resource(ecs::EventChannel<drop::DropEvent>{}).register_reader();
    system.run(world);  // the reader starts here
  }

  struct Player {
    bool transform = true;
    bool network = true;
    std::optional<std::string> user{};  // signed in and cached
    bool full = false;                // every grid slot holds a sword
  };
  ecs::Entity player(Player p) {
    const ecs::Entity e = world.create_entity();
    InventoryComponent inventory;
    if (p.full) {
      for (Slot& slot : inventory.grid.slots) slot.stack = stack_of(item::Sword, 1, 1);
    }
    world.insert(e, std::move(inventory));
    if (p.transform) world.insert(e, TransformComponent({7.0f, 8.0f}, 0.0f));
    if (p.network) world.insert(e, network::new_network_component());
    if (p.user) {
      world.insert(e, authentication::AuthenticationComponent{*p.user});
      auto& cached = world.fetch_mut<authentication::AuthCache>().users[*p.user];
      cached.data.id = *p.user;
      cached.data.session_token = "session";
    }
    return e;
  }

  void give(ecs::Entity to, ItemStack stack, bool drop_overflow = true) {
    world.fetch_mut<ecs::EventChannel<InventoryAddEvent>>().write(
        InventoryAddEvent{std::move(stack), "test", to, drop_overflow});
  }
  void run() { system.run(world); }

  template <class E>
  std::vector<E> taken(ecs::ReaderId reader) {
    const auto span = world.fetch<ecs::EventChannel<E>>().read(reader);
    return {span.begin(), span.end()};
  }
  std::vector<authentication::request::ChangeCoins> coin_requests() {
    std::vector<authentication::request::ChangeCoins> out;
    while (requests->size() > 0) out.push_back(std::get<authentication::request::ChangeCoins>(*requests->pop()));
    return out;
  }
  std::vector<std::string> notices(ecs::Entity e) {
    std::vector<std::string> out;
    for (const auto& m : world.get<network::NetworkComponent>(e)->outgoing) {
      if (const auto* n = m.as<protos::RPCSystemMessage>()) out.push_back(n->message);
    }
    return out;
  }
};

TEST(InventoryAdd, ItemsGoIntoTheGridInOrderAndTheGridCountIsReported) {
  AddWorld w;
  const ecs::Entity p = w.player({});
  w.give(p, stack_of(item::Log, 20, 15));
  w.give(p, stack_of(item::Log, 20, 10));
  w.run();

  const auto& grid = w.world.get<InventoryComponent>(p)->grid;
  EXPECT_EQ(grid_count_of(*w.world.get<InventoryComponent>(p), item::Log), 25u);
  EXPECT_TRUE(grid.is_dirty);
  const auto quests = w.taken<progression::QuestEvent>(w.quests);
  ASSERT_EQ(quests.size(), 2u);
  EXPECT_EQ(quests[0].count, 15u) << "the second event sees the grid as the first left it";
  EXPECT_EQ(quests[1].count, 25u);
  for (const auto& q : quests) {
    EXPECT_EQ(q.entity, p);
    EXPECT_EQ(q.kind, progression::kQuestItemCount);
    EXPECT_EQ(q.a, static_cast<std::uint16_t>(item::Log));
  }
  EXPECT_TRUE(w.taken<drop::DropEvent>(w.drops).empty());
}

TEST(InventoryAdd, ReceiversThatCannotHoldItemsAreSkippedEntirely) {
  AddWorld w;
  const ecs::Entity gone = w.player({.user = "u-1"});
  w.world.delete_entity(gone);
  w.world.maintain();
  const ecs::Entity no_inventory = w.world.create_entity();
  w.world.insert(no_inventory, TransformComponent({1.0f, 1.0f}, 0.0f));
  for (const ecs::Entity e : {gone, no_inventory}) {
    w.give(e, stack_of(item::Log, 20, 5));
    w.give(e, stack_of(item::Coin, 100, 5));
  }
  w.run();
  EXPECT_TRUE(w.taken<progression::QuestEvent>(w.quests).empty());
  EXPECT_TRUE(w.taken<drop::DropEvent>(w.drops).empty());
  EXPECT_TRUE(w.coin_requests().empty());
}

TEST(InventoryAdd, CoinsArePaidToTheAccountAndNeverAsANegativeAmount) {
  constexpr auto kMost = std::numeric_limits<std::int32_t>::max();
  struct Case {
    std::uint64_t count;
    std::int32_t amount;
    const char* text;
  } cases[] = {
      {250, 250, "250"},
      {static_cast<std::uint64_t>(kMost), kMost, "2147483647"},
      {static_cast<std::uint64_t>(kMost) + 1, kMost, "2147483647"},
      {0xFFFFFFFFull, kMost, "2147483647"},
      {0x1'0000'0005ull, kMost, "2147483647"},
      {std::numeric_limits<std::uint64_t>::max(), kMost, "2147483647"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.count);
    EXPECT_EQ(coin_amount(c.count), c.amount);
    AddWorld w;
    const ecs::Entity p = w.player({.user = "u-1"});
    w.give(p, stack_of(item::Coin, 100, c.count));
    w.run();
    const auto requests = w.coin_requests();
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].uid, "u-1");
    EXPECT_EQ(requests[0].session_token, "session");
    EXPECT_EQ(requests[0].entity, p);
    EXPECT_EQ(requests[0].amount, c.amount);
    EXPECT_FALSE(requests[0].set);
    const auto analytics = w.taken<accounts::AnalyticsEvent>(w.analytics);
    ASSERT_EQ(analytics.size(), 1u);
    EXPECT_EQ(analytics[0].name, "coin_receive");
    EXPECT_EQ(analytics[0].properties.at("count"), c.text);
    EXPECT_EQ(analytics[0].properties.at("reason"), "inventory_add");
    EXPECT_EQ(grid_count_of(*w.world.get<InventoryComponent>(p), item::Coin), 0u) << "coins never enter the grid";
    const auto quests = w.taken<progression::QuestEvent>(w.quests);
    ASSERT_EQ(quests.size(), 1u);
    EXPECT_EQ(quests[0].count, 0u);
  }
}

TEST(InventoryAdd, CoinsForAPlayerWithoutACachedAccountAreLostQuietly) {
  AddWorld w;
  const ecs::Entity guest = w.player({});
  const ecs::Entity left = w.player({.user = "u-2"});
  w.world.fetch_mut<authentication::AuthCache>().users.clear();
  w.give(guest, stack_of(item::Coin, 100, 10));
  w.give(left, stack_of(item::Coin, 100, 10));
  w.run();
  EXPECT_TRUE(w.coin_requests().empty());
  EXPECT_TRUE(w.taken<accounts::AnalyticsEvent>(w.analytics).empty());
  EXPECT_EQ(w.taken<progression::QuestEvent>(w.quests).size(), 2u);
}

TEST(InventoryAdd, NothingAddsNothingButIsStillReported) {
  AddWorld w;
  const ecs::Entity p = w.player({});
  w.give(p, stack_of(item::Nothing, 1, 3));
  w.run();
  EXPECT_EQ(grid_count_of(*w.world.get<InventoryComponent>(p), item::Nothing), 0u);
  EXPECT_EQ(w.taken<progression::QuestEvent>(w.quests).size(), 1u);
  EXPECT_TRUE(w.taken<drop::DropEvent>(w.drops).empty());
}

TEST(InventoryAdd, WhatDoesNotFitIsDroppedAtTheReceiverOrRefusedWithANotice) {
  struct Case {
    const char* name;
    AddWorld::Player player;
    bool drop_overflow;
    bool dropped;
    bool noticed;
  } cases[] = {
      {"bought into a full grid", {.full = true}, true, true, false},
      {"gathered into a full grid", {.full = true}, false, false, true},
      {"bought by a receiver without a place", {.transform = false, .full = true}, true, false, false},
      {"gathered by a receiver without a connection", {.network = false, .full = true}, false, false, false},
      {"bought into room", {}, true, false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    AddWorld w;
    const ecs::Entity p = w.player(c.player);
    w.give(p, stack_of(item::Log, 20, 12), c.drop_overflow);
    w.run();
    const auto drops = w.taken<drop::DropEvent>(w.drops);
    ASSERT_EQ(drops.size(), c.dropped ? 1u : 0u);
    if (c.dropped) {
      EXPECT_EQ(drops[0].stack.count, 12u);
      EXPECT_EQ(drops[0].entity, p);
      EXPECT_EQ(drops[0].position.x, 7.0f);
      EXPECT_EQ(drops[0].position.y, 8.0f);
      EXPECT_EQ(drops[0].direction.x, 0.0f);
      EXPECT_EQ(drops[0].direction.y, 0.0f);
    }
    if (c.player.network) {
      EXPECT_EQ(w.notices(p), c.noticed ? std::vector<std::string>{"system.inventory.full"} : std::vector<std::string>{});
    }
    EXPECT_EQ(w.taken<progression::QuestEvent>(w.quests).size(), 1u);
  }
}

}  // namespace inventoryadd_cases
}  // namespace velmoran::modules::inventory
