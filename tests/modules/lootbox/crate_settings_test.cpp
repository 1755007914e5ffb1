// The crate reader: its drop sets and key type, each kept at its preset when
// the setting does not read.
#include "modules/lootbox/settings.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "support/entity_settings.h"

namespace velmoran::modules::lootbox {
namespace crate_settings_cases {

using inventory::ItemInfo;
using inventory::ItemType;
using inventory::KeyType;
namespace item = inventory::item;

std::optional<ItemInfo> test_records(ItemType type) {
  ItemInfo info;
  info.item_type = type;
  info.stack = 20;
  return info;
}

CrateComponent read(const std::string& section) {
  CrateComponent crate;
  read_crate_config(crate, "entities.goldencrate", testing::entity_section_config("goldencrate", section),
                    &test_records);
  return crate;
}

TEST(CrateReader, KeyTypeByNameInAnyLetterCase) {
  struct Case {
    const char* value;
    KeyType key;
  } cases[] = {
      {R"("Golden")", KeyType::golden}, {R"("SCISSORS")", KeyType::scissors}, {R"("silver")", KeyType::silver},
      {R"("gold")", KeyType::bronze},   {"2", KeyType::bronze},                {R"(["golden"])", KeyType::bronze},
      {R"("")", KeyType::bronze},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(read(std::string(R"({"crate": {"key_type": )") + c.value + "}}").key_type, c.key) << c.value;
  }
  EXPECT_EQ(read("{}").key_type, KeyType::bronze);
}

TEST(CrateReader, SetsAreTakenWholeOrNotAtAll) {
  const CrateComponent crate = read(R"({"crate": {"key_type": "silver",
      "sets": [{"ty": "allday", "%": 3, "log": 2}, {"ty": "nightly", "%": 1, "$": 2}]}})");
  ASSERT_EQ(crate.sets.size(), 2u);
  EXPECT_EQ(crate.sets[0].chance, 3);
  ASSERT_EQ(crate.sets[0].items.size(), 1u);
  EXPECT_EQ(crate.sets[0].items[0].kind(), item::Log);
  EXPECT_EQ(crate.sets[1].id, 1u);
  EXPECT_EQ(crate.sets[1].cost, 2);
  EXPECT_FALSE(crate.opened);

  // The second entry has no chance: no sets, while the key type still reads.
  const CrateComponent broken = read(R"({"crate": {"key_type": "Golden",
      "sets": [{"ty": "allday", "%": 3}, {"ty": "allday"}]}})");
  EXPECT_TRUE(broken.sets.empty());
  EXPECT_EQ(broken.key_type, KeyType::golden);

  EXPECT_TRUE(read(R"({"crate": {}})").sets.empty());
}

}  // namespace crate_settings_cases
}  // namespace velmoran::modules::lootbox
