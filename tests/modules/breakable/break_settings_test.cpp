// The break reader: the blow's damage and the drop list, each kept as the
// builder made it when its setting does not read.
#include "modules/breakable/settings.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "core/argconfig/settings_reader.h"
#include "support/entity_settings.h"

namespace velmoran::modules::breakable {
namespace break_settings_cases {

using inventory::ItemInfo;
using inventory::ItemType;
namespace item = inventory::item;

// The lookup handed to the reader. It knows each kind but the sword, which lets a test name a real
// item kind that has no record.
std::optional<ItemInfo> barrel_records(ItemType type) {
  if (type == item::Sword) return std::nullopt;  // a kind without a record
  ItemInfo info;
  info.item_type = type;
  info.stack = 20;
  return info;
}

// Starts from a damage of 7 and a single log, as a builder would leave them. In the tests below, 7
// and one drop therefore mean that the reader kept the field.
BreakComponent read(const std::string& section) {
  BreakComponent component;
  component.damage = 7.0f;
  component.drop = {inventory::make_item_stack(*barrel_records(item::Log), 1)};
  // The path given here is the front part of the key that a refused setting reports.
  read_break_config(component, "entities.barrel", testing::entity_section_config("barrel", section),
                    &barrel_records);
  return component;
}

TEST(BreakReader, DamageAndDropsWhenTheyRead) {
  const BreakComponent read_both = read(R"({"break": {"damage": 20, "drop": {"rock": 3, "log": 2}}})");
  EXPECT_FLOAT_EQ(read_both.damage, 20.0f);
  ASSERT_EQ(read_both.drop.size(), 2u);
  std::vector<std::pair<ItemType, std::uint64_t>> drops;
  for (const auto& stack : read_both.drop) drops.emplace_back(stack.kind(), stack.count);
  // Sorting by kind and then count makes the comparison independent of the order in which the
  // reader lists the drops.
  std::sort(drops.begin(), drops.end());
  EXPECT_EQ(drops, (std::vector<std::pair<ItemType, std::uint64_t>>{{item::Log, 2}, {item::Rock, 3}}));
}

// Damage and drops are judged separately. A drop list that cannot be used leaves the old one
// whole, and a sword without a record counts as such. An empty table does read, and it replaces
// the one log with nothing.
TEST(BreakReader, AnUnreadableSettingKeepsItsField) {
  struct Case {
    const char* name;
    const char* section;
    float damage;
    std::size_t drops;
  };
  const Case cases[] = {
      {"nothing set", "{}", 7.0f, 1},
      {"damage no number", R"({"break": {"damage": "hard"}})", 7.0f, 1},
      {"drop no table", R"({"break": {"drop": ["rock"]}})", 7.0f, 1},
      {"drop of a kind without a record", R"({"break": {"drop": {"sword": 1}}})", 7.0f, 1},
      {"an empty drop table empties the list", R"({"break": {"drop": {}}})", 7.0f, 0},
  };
  for (const Case& c : cases) {
    const BreakComponent component = read(c.section);
    EXPECT_FLOAT_EQ(component.damage, c.damage) << c.name;
    EXPECT_EQ(component.drop.size(), c.drops) << c.name;
  }
}

// An unknown name is treated more strictly than a kind without a record: the reader throws, even
// though the damage and the rock beside it are valid.
TEST(BreakReader, ADropNamingNoItemKindIsRefusedNamingTheKey) {
  try {
    read(R"({"break": {"damage": 20, "drop": {"rock": 3, "pebble": 1}}})");
    // Reached only when read() returns without throwing, so accepting the name cannot pass
    // unnoticed.
    FAIL() << "a drop of \"pebble\" was accepted";
  } catch (const settings::SettingsError& error) {
    // The key names the drop table, and the offending entry appears only in the message.
    EXPECT_EQ(error.key(), "entities.barrel.break.drop");
    EXPECT_NE(std::string(error.what()).find("pebble"), std::string::npos) << error.what();
  }
}

}  // namespace break_settings_cases
}  // namespace velmoran::modules::breakable
