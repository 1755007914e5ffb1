#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "core/argconfig/settings_reader.h"
#include "modules/dropset/settings.h"
#include "modules/inventory/items_database.h"
#include "modules/inventory/settings.h"
#include "support/entity_settings.h"

namespace velmoran::modules::dropset {
namespace drop_set_settings_cases {

using inventory::ItemInfo;
using inventory::ItemType;
namespace item = inventory::item;

// Records for logs (20 a stack) and swords (1 a stack); crates and keys get
// the log record, kind included, as the items database answers them; no
// record for anything else.
std::optional<ItemInfo> test_records(ItemType type) {
  if (type == item::BronzeCrate || type == item::GoldenKey) type = item::Log;
  if (type != item::Log && type != item::Sword) return std::nullopt;
  ItemInfo info;
  info.item_type = type;
  info.stack = type == item::Log ? 20 : 1;
  return info;
}

Expected<std::vector<DropSet>> read_sets(const std::string& sets) {
  const Config config = testing::entity_section_config("tree", R"({"dropset": {"sets": )" + sets + "}}");
  return read_drop_set_list(config, "entities.tree.dropset.sets", &test_records);
}

TEST(DropSetRecords, EntriesTakeTheirFieldsDefaultsAndPositions) {
  const auto sets = read_sets(R"([
      {"ty": "allday", "%": 10, "log": 3, "sword": 1},
      {"ty": "nightly", "%": 2, "^": 1, "#": 3, "$": 0},
      {"ty": {"dailyevent": {"type": "increaseddrop", "coef": 2.5}}, "%": "4"}])");
  ASSERT_TRUE(sets.has_value()) << sets.error();
  ASSERT_EQ(sets->size(), 3u);

  const DropSet& first = (*sets)[0];
  EXPECT_EQ(first.id, 0u);
  EXPECT_EQ(first.type.schedule, DropSetSchedule::allday);
  EXPECT_FALSE(first.type.event.has_value());
  EXPECT_EQ(first.chance, 10);
  EXPECT_EQ(first.limit, -1);
  EXPECT_EQ(first.level, 0);
  EXPECT_EQ(first.cost, 1);
  ASSERT_EQ(first.items.size(), 2u);
  EXPECT_EQ(first.items[0].kind(), item::Log);
  EXPECT_EQ(first.items[0].count, 3u);
  EXPECT_EQ(first.items[0].stack_limit(), 20u);
  EXPECT_EQ(first.items[1].kind(), item::Sword);
  EXPECT_NE(first.items[0].uuid, first.items[1].uuid);
  EXPECT_FALSE(first.items[0].lock_hash.has_value());
  EXPECT_FALSE(first.items[0].source.has_value());

  const DropSet& second = (*sets)[1];
  EXPECT_EQ(second.id, 1u);
  EXPECT_EQ(second.type.schedule, DropSetSchedule::nightly);
  EXPECT_EQ(second.limit, 1);
  EXPECT_EQ(second.level, 3);
  EXPECT_EQ(second.cost, 0);
  EXPECT_TRUE(second.items.empty());

  const DropSet& third = (*sets)[2];
  EXPECT_EQ(third.type.schedule, DropSetSchedule::dailyevent);
  ASSERT_TRUE(third.type.event.has_value());
  EXPECT_EQ(third.type.event->type, gamemode::GameEventKind::Type::IncreasedDrop);
  EXPECT_FLOAT_EQ(third.type.event->coef, 2.5f);
  EXPECT_EQ(third.chance, 4);
}

TEST(DropSetRecords, ScheduleForms) {
  using Type = gamemode::GameEventKind::Type;
  struct Case {
    const char* ty;
    std::optional<DropSetSchedule> schedule;  // none: the list fails
    std::optional<Type> event;
  } cases[] = {
      {R"("allday")", DropSetSchedule::allday, {}},
      {R"("daily")", DropSetSchedule::daily, {}},
      {R"({"event": {"type": "halloween"}})", DropSetSchedule::event, Type::Halloween},
      {R"({"nightlyevent": {"type": "christmas", "coef": 3}})", DropSetSchedule::nightlyevent, Type::Christmas},
      {R"({"event": 13})", DropSetSchedule::event, Type::CrateHunt},
      {R"("AllDay")", {}, {}},                                  // compared exactly
      {R"("event")", {}, {}},                                   // an event schedule needs its event
      {R"({"event": {"type": "Halloween"}})", {}, {}},          // serialized names are lower case
      {R"({"event": {"type": "sale"}})", {}, {}},               // sale needs its coef
      {R"({"event": {"type": "halloween"}, "daily": 1})", {}, {}},
      {R"({"event": 19})", {}, {}},
      {"3", {}, {}},
  };
  for (const Case& c : cases) {
    const auto sets = read_sets(std::string(R"([{"%": 1, "ty": )") + c.ty + "}]");
    ASSERT_EQ(sets.has_value(), c.schedule.has_value()) << c.ty;
    if (!sets) continue;
    EXPECT_EQ((*sets)[0].type.schedule, *c.schedule) << c.ty;
    EXPECT_EQ((*sets)[0].type.event.has_value(), c.event.has_value()) << c.ty;
    if (c.event) {
      EXPECT_EQ((*sets)[0].type.event->type, *c.event) << c.ty;
    }
  }
}

TEST(DropSetRecords, OneBrokenEntryFailsTheList) {
  const char* broken[] = {
      R"([{"ty": "allday", "%": 1}, {"ty": "allday"}])",              // no chance
      R"([{"%": 1}])",                                               // no schedule
      R"([{"ty": "allday", "%": 3000000000}])",                      // beyond 32 bits
      R"([{"ty": "allday", "%": 1}, {"ty": "allday", "%": -1}])",    // a negative chance
      R"([{"ty": "allday", "%": 1, "^": 3000000000}])",
      R"([{"ty": "allday", "%": 1, "#": -3000000000}])",
      R"([{"ty": "allday", "%": 1, "$": [1]}])",
      R"([{"ty": "allday", "%": 1, "log": -1}])",                    // no count
      R"([{"ty": "allday", "%": 1, "log": {"n": 2}}])",
      R"([{"ty": "allday", "%": 1, "rock": 2}])",                    // a kind without a record
      R"([{"ty": "allday", "%": 1}, 7])",
      R"({"ty": "allday", "%": 1})",                                 // not a list
  };
  for (const char* sets : broken) EXPECT_FALSE(read_sets(sets).has_value()) << sets;
  EXPECT_TRUE(read_sets("[]").has_value());
}

TEST(DropSetRecords, CratesAndKeysStayCratesAndKeysWithTheLogRecord) {
  const auto sets = read_sets(R"([{"ty": "allday", "%": 1, "bronzecrate": 2, "goldenkey": 1, "log": 4}])");
  ASSERT_TRUE(sets.has_value()) << sets.error();
  ASSERT_EQ(sets->size(), 1u);
  std::multiset<std::pair<ItemType, std::uint64_t>> items;
  for (const auto& stack : (*sets)[0].items) {
    items.insert({stack.kind(), stack.count});
    EXPECT_EQ(stack.stack_limit(), 20u) << stack.kind();
  }
  EXPECT_EQ(items, (std::multiset<std::pair<ItemType, std::uint64_t>>{
                       {item::BronzeCrate, 2}, {item::GoldenKey, 1}, {item::Log, 4}}));
}

TEST(DropSetRecords, AnItemNameThatNamesNoKindIsASettingsError) {
  try {
    read_sets(R"([{"ty": "allday", "%": 1, "logs": 2}])");
    FAIL() << "no error";
  } catch (const settings::SettingsError& error) {
    EXPECT_EQ(error.key(), "entities.tree.dropset.sets");
    EXPECT_NE(std::string(error.what()).find("logs"), std::string::npos);
  }
}

TEST(DropSetRecords, CrateAndKeyItemsKeepTheirKind) {
  auto items = Config::from_json_text(R"({"items": {
      "log": {"stack": 20, "weight": 1, "item_type": "log", "item_action": {"type": "none"}}}})");
  ASSERT_TRUE(items);
  const auto database = inventory::load_items_database(*items);
  ASSERT_TRUE(database) << database.error();
  const Config config = testing::entity_section_config(
      "tree", R"({"dropset": {"sets": [{"ty": "allday", "%": 1, "bronzekey": 2, "goldencrate": 1}]}})");
  const auto sets = read_drop_set_list(config, "entities.tree.dropset.sets",
                                       [&](ItemType type) { return inventory::find_item_record_in(*database, type); });
  ASSERT_TRUE(sets) << sets.error();
  ASSERT_EQ((*sets)[0].items.size(), 2u);
  EXPECT_EQ((*sets)[0].items[0].kind(), item::BronzeKey);
  EXPECT_EQ((*sets)[0].items[1].kind(), item::GoldenCrate);
  EXPECT_EQ((*sets)[0].items[1].stack_limit(), 20u);
}

TEST(DropSetComponentReader, SetsReplaceThePresetOnlyWhole) {
  const Config config = testing::entity_section_config("tree", R"({"dropset": {
      "sets": [{"ty": "allday", "%": 5, "$": 2}, {"ty": "daily", "%": 1}], "allowance": [2, 4], "experience": 7}})");
  DropSetComponent drops;
  read_dropset_component(drops, "entities.tree", config);
  ASSERT_EQ(drops.sets.size(), 2u);
  EXPECT_EQ(drops.sets[0].cost, 2);
  EXPECT_EQ(drops.sets[1].type.schedule, DropSetSchedule::daily);
  EXPECT_EQ(drops.allowance, (std::vector<std::int32_t>{2, 4}));
  EXPECT_EQ(drops.experience, 7);

  const std::string broken_lists[] = {
      R"([{"ty": "allday", "%": 5}, {"ty": "allday"}])",
      // No items database answers yet, so a set that gives items cannot be read.
      R"([{"ty": "allday", "%": 5, "log": 1}])",
  };
  for (const std::string& sets : broken_lists) {
    const Config broken = testing::entity_section_config("tree", R"({"dropset": {"sets": )" + sets + "}}");
    DropSetComponent preset;
    DropSet kept;
    kept.chance = 9;
    preset.sets.push_back(kept);
    read_dropset_component(preset, "entities.tree", broken);
    ASSERT_EQ(preset.sets.size(), 1u) << sets;
    EXPECT_EQ(preset.sets[0].chance, 9) << sets;
  }
}

// Entities of one kind read one table; changing one entity's list leaves the
// others' alone, and another configuration is read anew.
TEST(DropSetComponentReader, EntitiesOfAKindShareOneTable) {
  const std::string section = R"({"dropset": {"sets": [{"ty": "allday", "%": 5}, {"ty": "daily", "%": 1}]}})";
  const Config config = testing::entity_section_config("tree", section);
  DropSetComponent first;
  DropSetComponent second;
  read_dropset_component(first, "entities.tree", config);
  read_dropset_component(second, "entities.tree", config);
  ASSERT_EQ(first.sets.size(), 2u);
  EXPECT_TRUE(first.sets.shares_table_with(second.sets));

  DropSet added;
  added.chance = 3;
  second.sets.push_back(added);
  EXPECT_FALSE(first.sets.shares_table_with(second.sets));
  ASSERT_EQ(first.sets.size(), 2u);
  ASSERT_EQ(second.sets.size(), 3u);
  EXPECT_EQ(second.sets[2].chance, 3);
  DropSetComponent third;
  read_dropset_component(third, "entities.tree", config);
  EXPECT_TRUE(third.sets.shares_table_with(first.sets));
  ASSERT_EQ(third.sets.size(), 2u);

  const Config other = testing::entity_section_config(
      "tree", R"({"dropset": {"sets": [{"ty": "nightly", "%": 4}]}})");
  DropSetComponent changed;
  read_dropset_component(changed, "entities.tree", other);
  ASSERT_EQ(changed.sets.size(), 1u);
  EXPECT_EQ(changed.sets[0].type.schedule, DropSetSchedule::nightly);
  EXPECT_EQ(first.sets[0].chance, 5);
}

TEST(ItemPlatformReader, ReadsSetsAndTimeout) {
  const Config config = testing::entity_section_config("itemplatform", R"({"item_platform": {
      "sets": [{"ty": "allday", "%": 1}], "timeout": 12.5},
      "broken": {"item_platform": {"sets": [{"ty": "allday", "%": 1}, {"%": 2}], "timeout": "soon"}}})");
  inventory::ItemPlatformComponent platform;
  inventory::read_item_platform_component(platform, "entities.itemplatform", config);
  ASSERT_EQ(platform.sets.size(), 1u);
  EXPECT_DOUBLE_EQ(platform.timeout, 12.5);

  // One broken record leaves the platform without sets; a bad timeout keeps 0.
  inventory::ItemPlatformComponent broken;
  inventory::read_item_platform_component(broken, "entities.itemplatform.broken", config);
  EXPECT_TRUE(broken.sets.empty());
  EXPECT_DOUBLE_EQ(broken.timeout, 0.0);
  EXPECT_EQ(broken.state, 0);
  EXPECT_FALSE(broken.item.has_value());
}

}  // namespace drop_set_settings_cases
}  // namespace velmoran::modules::dropset
