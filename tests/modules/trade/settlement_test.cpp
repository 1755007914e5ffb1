// Settling one side of a trade on a bare world: where the leftovers fall,
// how they are merged, what the quest events count, and the analytics text
// of a sum.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/ecs/system.h"
#include "entities/components.h"
#include "modules/id/components.h"
#include "modules/inventory/systems/inventory_world.h"
#include "modules/trade/settlement.h"

namespace velmoran::modules::trade::testing {
namespace settlement_cases {

using inventory::testing::stack;
namespace item = inventory::item;

struct SettleWorld {
  ecs::World world;
  ecs::ReaderId drop_reader, quest_reader;

  SettleWorld() {
    ecs::ensure_access<SettlementTestAccess>(world);
    drop_reader = world.fetch_mut<ecs::EventChannel<drop::DropEvent>>().register_reader();
    quest_reader = world.fetch_mut<ecs::EventChannel<progression::QuestEvent>>().register_reader();
  }
  struct SettlementTestAccess {
    static constexpr std::string_view name = "settlement_test";
    using Reads = SettlementReads;
    using Writes = ecs::TypesCat<SettlementWrites, ecs::Types<id::IdComponent, entities::EntityTypeComponent,
                                                              environment::Anchor>>;
    void run(ecs::World&) {}
  };

  ecs::Entity player(Vec2 at, bool with_inventory = true) {
    const ecs::Entity e = world.create_entity();
    world.insert(e, TransformComponent(at, 0.0f));
    if (with_inventory) world.insert(e, inventory::InventoryComponent{});
    return e;
  }
  void fill(const TradeSide& side, std::vector<inventory::ItemStack> stacks) {
    auto& slots = world.get_mut<inventory::BagComponent>(side.bag)->grid.value.slots;
    for (std::size_t i = 0; i < stacks.size(); ++i) slots[i].stack = std::move(stacks[i]);
  }
  std::vector<drop::DropEvent> drops() {
    const auto span = world.fetch<ecs::EventChannel<drop::DropEvent>>().read(drop_reader);
    return {span.begin(), span.end()};
  }
  std::vector<progression::QuestEvent> quests() {
    const auto span = world.fetch<ecs::EventChannel<progression::QuestEvent>>().read(quest_reader);
    return {span.begin(), span.end()};
  }
};

std::vector<std::string> described(const std::vector<drop::DropEvent>& drops) {
  std::vector<std::string> out;
  for (const auto& d : drops) {
    out.push_back(std::string(inventory::item_type_name(d.stack.kind())) + " " + std::to_string(d.stack.count) + " at " +
                  std::to_string(static_cast<int>(d.position.x)) + "," + std::to_string(static_cast<int>(d.position.y)));
  }
  return out;
}

TEST(TradeSettlement, LeftoversFallAtTheTraderTheOtherPlayerOrWhereTheTraderLastStood) {
  struct Case {
    const char* name;
    bool trader_has_inventory;
    bool trader_gone;
    bool other_gone;
    std::vector<std::string> drops;
    bool trader_leaving = false;  // deleted in this tick, still in the world until its end
  };
  const Case cases[] = {
      // A full inventory: the logs merge into one stack, the swords stay apart.
      {"full inventory", true, false, false, {"sword 1 at 1,1", "sword 1 at 1,1", "log 130 at 1,1"}},
      // Without an inventory every stack falls as it was.
      {"no inventory", false, false, false,
       {"log 60 at 1,1", "sword 1 at 1,1", "log 50 at 1,1", "sword 1 at 1,1", "log 20 at 1,1"}},
      {"trader gone", true, true, false,
       {"log 60 at 7,7", "sword 1 at 7,7", "log 50 at 7,7", "sword 1 at 7,7", "log 20 at 7,7"}},
      {"both gone", true, true, true,
       {"log 60 at 1,1", "sword 1 at 1,1", "log 50 at 1,1", "sword 1 at 1,1", "log 20 at 1,1"}},
      {"trader leaving this tick", true, false, false,
       {"log 60 at 1,1", "sword 1 at 1,1", "log 50 at 1,1", "sword 1 at 1,1", "log 20 at 1,1"}, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SettleWorld w;
    const ecs::Entity trader = w.player({1, 1}, c.trader_has_inventory);
    const ecs::Entity other = w.player({7, 7});
    if (c.trader_has_inventory) {
      for (auto& slot : w.world.get_mut<inventory::InventoryComponent>(trader)->grid.slots) {
        slot.stack = stack(item::Rock, 100);
      }
    }
    Trade trade = open_trade(w.world, trader, other, TradeClock::time_point{});
    w.fill(trade.side_a, {stack(item::Log, 60), stack(item::Sword, 1), stack(item::Log, 50), stack(item::Sword, 1),
                          stack(item::Log, 20)});
    if (c.trader_gone) w.world.delete_entity(trader);
    if (c.other_gone) w.world.delete_entity(other);
    w.world.maintain();
    if (c.trader_leaving) w.world.delete_entity(trader);

    settle_trade_side(w.world, trade.side_a, other);
    EXPECT_EQ(described(w.drops()), c.drops);
    for (const auto& slot : w.world.get<inventory::BagComponent>(trade.side_a.bag)->grid.value.slots) {
      EXPECT_FALSE(slot.stack) << "the bag is empty";
    }
    EXPECT_TRUE(w.world.get<inventory::BagComponent>(trade.side_a.bag)->grid.dirty);
  }
}

TEST(TradeSettlement, EachStackHandedOutReportsWhatThePlayerNowHoldsOfItsKind) {
  struct Case {
    const char* name;
    inventory::ItemType kind;
    std::uint32_t expected;  // one already in the grid, one from the bag
  };
  const Case cases[] = {
      {"a material", item::Log, 2 * 30},
      {"a hat, worn from the bag", item::SpeedHat, 2},
      {"a shield, worn from the bag", item::SimpleShield, 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SettleWorld w;
    const ecs::Entity trader = w.player({0, 0});
    const std::uint64_t count = c.kind == item::Log ? 30 : 1;
    w.world.get_mut<inventory::InventoryComponent>(trader)->grid.slots[0].stack = stack(c.kind, count);
    Trade trade = open_trade(w.world, trader, w.player({1, 0}), TradeClock::time_point{});
    w.fill(trade.side_a, {stack(c.kind, count)});
    settle_trade_side(w.world, trade.side_a, trade.side_b.trader);
    const auto quests = w.quests();
    ASSERT_EQ(quests.size(), 1u);
    EXPECT_EQ(quests[0].entity, trader);
    EXPECT_EQ(quests[0].kind, kQuestTradeItems);
    EXPECT_EQ(quests[0].a, c.kind);
    EXPECT_EQ(quests[0].count, c.expected);
    EXPECT_TRUE(w.drops().empty());
  }
}

TEST(TradeSettlement, SumsAreWrittenAsTheShortestDecimalThatReadsBack) {
  const std::pair<double, const char*> cases[] = {
      {3.0, "3"}, {0.5, "0.5"}, {7.0 / 3.0, "2.3333333333333335"}, {0.05, "0.05"}, {1e20, "100000000000000000000"},
  };
  for (const auto& [value, text] : cases) EXPECT_EQ(shortest_decimal(value), text) << value;
}

}  // namespace settlement_cases
}  // namespace velmoran::modules::trade::testing
