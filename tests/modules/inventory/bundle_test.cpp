// Bundles and the item lists they are written in: what reads, and the errors
// that stop start-up, each naming its key.
#include "modules/inventory/bundle.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "modules/inventory/grid.h"

namespace velmoran::modules::inventory {
namespace bundle_cases {

Config bundle_config(const std::string& json) {
  auto config = Config::from_json_text(json);
  EXPECT_TRUE(config) << json;
  return config ? std::move(config).value() : Config{};
}

// Swords (an action, one a slot), logs (a material, 100 a slot) and bows.
ItemsDatabase small_database() {
  ItemsDatabase database;
  const auto add = [&](ItemType kind, std::uint64_t stack, ItemAction action) {
    ItemInfo info;
    info.item_type = kind;
    info.stack = stack;
    info.item_action = std::move(action);
    database.records.emplace(kind, std::move(info));
  };
  add(item::Sword, 1, ItemAction(ItemActionKind::meleeweapon, MeleeWeaponAction{}));
  add(item::Bow, 1, ItemAction(ItemActionKind::rangedweapon, RangedWeaponAction{}));
  add(item::Log, 100, ItemAction{});
  return database;
}

std::vector<std::pair<ItemType, std::uint64_t>> pairs(const std::vector<BundleItem>& items) {
  std::vector<std::pair<ItemType, std::uint64_t>> out;
  for (const BundleItem& entry : items) out.emplace_back(entry.kind, entry.count);
  return out;
}

TEST(Bundles, NamedListsInConfiguredOrder) {
  const auto bundles = read_bundles_config(bundle_config(R"({"bundles": {
      "startpack": [{"item": "sword", "count": 1}, {"item": "log", "count": 20}, {"item": "Sword", "count": 2}],
      "vip": []}})"));
  ASSERT_TRUE(bundles) << bundles.error();
  ASSERT_EQ(bundles->bundles.size(), 2u);
  const auto* start = bundles->find(kStartPackBundle);
  ASSERT_NE(start, nullptr);
  EXPECT_EQ(pairs(*start), (std::vector<std::pair<ItemType, std::uint64_t>>{
                               {item::Sword, 1}, {item::Log, 20}, {item::Sword, 2}}));
  ASSERT_NE(bundles->find("vip"), nullptr);
  EXPECT_TRUE(bundles->find("vip")->empty());
  EXPECT_EQ(bundles->find("missing"), nullptr);

  const auto none = read_bundles_config(bundle_config(R"({"bundles": {}})"));
  ASSERT_TRUE(none);
  EXPECT_TRUE(none->bundles.empty());
}

TEST(Bundles, AnyBadBundleIsAnErrorNamingItsKey) {
  struct Case {
    const char* json;
    const char* key;     // named by the error
    const char* detail;  // also in the error
  } cases[] = {
      {R"({})", "bundles", "not found"},
      {R"({"bundles": [1]})", "bundles", "invalid type"},
      {R"({"bundles": {"startpack": {"item": "log"}}})", "bundles.startpack", "invalid type"},
      {R"({"bundles": {"startpack": [{"count": 1}]}})", "bundles.startpack", R"(is missing "item" field)"},
      {R"({"bundles": {"startpack": [{"item": "log"}]}})", "bundles.startpack", R"(is missing "count" field)"},
      {R"({"bundles": {"vip": [{"item": "logs", "count": 1}]}})", "bundles.vip", "Can't parse item type: logs"},
      {R"({"bundles": {"vip": [{"item": "log", "count": "many"}]}})", "bundles.vip", "expected an integer"},
      {R"({"bundles": {"vip": [{"item": "log", "count": -4}]}})", "bundles.vip", "0 or more"},
      {R"({"bundles": {"vip": [{"item": "log", "count": 1}, 5]}})", "bundles.vip", "invalid type"},
      {R"({"bundles": {"ok": [], "vip": [{"item": ["log"], "count": 1}]}})", "bundles.vip", "invalid type"},
  };
  for (const Case& c : cases) {
    const auto bundles = read_bundles_config(bundle_config(c.json));
    ASSERT_FALSE(bundles) << c.json;
    EXPECT_NE(bundles.error().find(c.key), std::string::npos) << bundles.error();
    EXPECT_NE(bundles.error().find(c.detail), std::string::npos) << bundles.error();
  }
}

// What start-up warns of: the kinds of a list that have no record, once each.
TEST(Bundles, KindsWithoutARecordAreNamedOnceInOrder) {
  const ItemsDatabase database = small_database();
  EXPECT_EQ(kinds_without_record({{item::Log, 1}, {item::Sword, 2}}, database), std::vector<ItemType>{});
  EXPECT_EQ(kinds_without_record({{item::Rock, 1}, {item::Log, 1}, {item::Axe, 3}, {item::Rock, 2}}, database),
            (std::vector<ItemType>{item::Rock, item::Axe}));
  EXPECT_EQ(kinds_without_record({}, database), std::vector<ItemType>{});
}

// What a new player's grid holds after its start pack: per slot, kind and
// count (empty slots left out).
using Placed = std::vector<std::tuple<std::size_t, ItemType, std::uint64_t>>;

Placed placed(const Grid& grid) {
  Placed out;
  for (std::size_t i = 0; i < grid.slots.size(); ++i) {
    if (const auto& stack = grid.slots[i].stack) out.emplace_back(i, stack->kind(), stack->count);
  }
  return out;
}

TEST(StartPack, ToolsTakeTheFirstFreeSlotsMaterialsStartAtTheTenthAndTheRestIsLost) {
  const ItemsDatabase database = small_database();
  struct Case {
    const char* name;
    std::vector<BundleItem> pack;
    std::size_t filled;  // grid slots taken (by rocks) before the pack, from the last one down
    Placed expected;
  };
  const Case cases[] = {
      {"a tool and a material", {{item::Bow, 1}, {item::Log, 30}}, 0, {{0, item::Bow, 1}, {10, item::Log, 30}}},
      {"a material first still starts at slot 10", {{item::Log, 30}, {item::Sword, 1}},
       0, {{0, item::Sword, 1}, {10, item::Log, 30}}},
      {"more than a stack: the next slots", {{item::Log, 250}, {item::Sword, 2}},
       0, {{0, item::Sword, 1}, {1, item::Sword, 1}, {10, item::Log, 100}, {11, item::Log, 100}, {12, item::Log, 50}}},
      {"one kind twice merges", {{item::Log, 30}, {item::Log, 20}}, 0, {{10, item::Log, 50}}},
      {"slots 10 on full: materials go below", {{item::Log, 150}}, 35,
       {{0, item::Log, 100}, {1, item::Log, 50}}},
      {"a full grid: everything is lost", {{item::Bow, 1}, {item::Log, 5}}, 45, {}},
      {"a kind without a record gives nothing", {{item::Rock, 5}, {item::Bow, 1}}, 0, {{0, item::Bow, 1}}},
      {"a count of 0 gives nothing", {{item::Log, 0}}, 0, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    InventoryComponent inventory = new_player_inventory();
    ItemInfo rock;
    rock.item_type = item::Rock;
    rock.stack = 1;
    for (std::size_t i = 0; i < c.filled; ++i) {
      inventory.grid.slots[inventory.grid.slots.size() - 1 - i].stack = make_item_stack(rock, 1);
    }
    add_start_pack(inventory.grid, c.pack, std::nullopt, database);
    Placed got = placed(inventory.grid);
    std::erase_if(got, [](const auto& slot) { return std::get<1>(slot) == item::Rock; });
    EXPECT_EQ(got, c.expected);
  }
}

TEST(StartPack, StacksCarryTheUserAsSourceAndIdentitiesOfTheirOwn) {
  const ItemsDatabase database = small_database();
  for (const std::optional<std::string>& user : {std::optional<std::string>("user-7"), std::optional<std::string>()}) {
    SCOPED_TRACE(user.value_or("no user"));
    InventoryComponent inventory = new_player_inventory();
    add_start_pack(inventory.grid, {{item::Sword, 1}, {item::Bow, 1}, {item::Log, 5}}, user, database);
    std::set<std::string> identities;
    std::size_t stacks = 0;
    for (const Slot& slot : inventory.grid.slots) {
      if (!slot.stack) continue;
      ++stacks;
      EXPECT_EQ(slot.stack->source, user);
      EXPECT_FALSE(slot.stack->lock_hash) << "bound to nobody";
      EXPECT_TRUE(slot.is_dirty);
      identities.insert(slot.stack->uuid);
    }
    EXPECT_EQ(stacks, 3u);
    EXPECT_EQ(identities.size(), 3u);
  }
}

}  // namespace bundle_cases
}  // namespace velmoran::modules::inventory
