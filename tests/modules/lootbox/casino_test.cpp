// Casino prize lists: one prize's fields and defaults, the failing elements,
// and the worn variants added for single items with durability.
#include "modules/lootbox/casino.h"

#include <gtest/gtest.h>

#include <limits>
#include <string>
#include <vector>

namespace velmoran::modules::lootbox {
namespace casino_cases {

using inventory::ItemType;
namespace item = inventory::item;

// Swords wear (repair price 40), axes wear but cost nothing to repair, logs never wear.
const inventory::ItemsDatabase& database() {
  static const inventory::ItemsDatabase db = [] {
    inventory::ItemsDatabase d;
    struct Row {
      ItemType kind;
      std::int32_t durability, repair_price;
    } rows[] = {{item::Sword, 100, 40}, {item::Axe, 50, 0}, {item::Log, -1, 7}, {item::Katana, 80, 2000000000}};
    for (const Row& row : rows) {
      inventory::ItemInfo info;
      info.item_type = row.kind;
      info.stack = 1;
      info.durability = row.durability;
      info.has_durability = row.durability >= 0;
      info.repair_price = row.repair_price;
      d.records[row.kind] = info;
    }
    return d;
  }();
  return db;
}

Expected<std::vector<CasinoPrize>> read_list(const std::string& list) {
  auto config = Config::from_json_text(R"({"casino": {"sets": )" + list + "}}");
  EXPECT_TRUE(config) << list;
  return read_casino_prize_list(*config, "casino.sets", database());
}

struct Prize {
  ItemType kind;
  std::int32_t count;
  float durability;
  std::int32_t price;
};

void expect_prizes(const std::string& list, const std::vector<Prize>& expected) {
  const auto prizes = read_list(list);
  ASSERT_TRUE(prizes) << prizes.error();
  ASSERT_EQ(prizes->size(), expected.size()) << list;
  for (std::size_t i = 0; i < expected.size(); ++i) {
    EXPECT_EQ((*prizes)[i].item_type, expected[i].kind) << list << " #" << i;
    EXPECT_EQ((*prizes)[i].count, expected[i].count) << list << " #" << i;
    EXPECT_FLOAT_EQ((*prizes)[i].durability, expected[i].durability) << list << " #" << i;
    EXPECT_EQ((*prizes)[i].price, expected[i].price) << list << " #" << i;
  }
}

TEST(CasinoPrizes, FieldsDefaultsAndWornVariants) {
  struct Case {
    const char* list;
    std::vector<Prize> prizes;
  } cases[] = {
      {R"([{"item_type": "log", "price": 100}])", {{item::Log, 1, 1.0f, 100}}},
      {R"([{"item_type": "LOG", "count": 5, "durability": 0.25, "price": -3, "colour": "red"}])",
       {{item::Log, 5, 0.25f, -3}}},
      // Repair price 40: 100 - 36, 100 - 20, 100 - 10.
      {R"([{"item_type": "sword", "price": 100}])",
       {{item::Sword, 1, 1.0f, 100}, {item::Sword, 1, 0.1f, 64}, {item::Sword, 1, 0.5f, 80}, {item::Sword, 1, 0.75f, 90}}},
      // Prices below the discount stay positive.
      {R"([{"item_type": "sword", "price": 10}])",
       {{item::Sword, 1, 1.0f, 10}, {item::Sword, 1, 0.1f, 26}, {item::Sword, 1, 0.5f, 10}, {item::Sword, 1, 0.75f, 0}}},
      // Repair price 0: no 0.1 variant.
      {R"([{"item_type": "axe", "price": 100}])",
       {{item::Axe, 1, 1.0f, 100}, {item::Axe, 1, 0.5f, 100}, {item::Axe, 1, 0.75f, 100}}},
      {R"([{"item_type": "sword", "count": 2, "price": 100}])", {{item::Sword, 2, 1.0f, 100}}},
      // Both prizes first, then each one's variants in prize order.
      {R"([{"item_type": "sword", "price": 100}, {"item_type": "axe", "price": 50}])",
       {{item::Sword, 1, 1.0f, 100}, {item::Axe, 1, 1.0f, 50}, {item::Sword, 1, 0.1f, 64}, {item::Sword, 1, 0.5f, 80},
        {item::Sword, 1, 0.75f, 90}, {item::Axe, 1, 0.5f, 50}, {item::Axe, 1, 0.75f, 50}}},
      // A price far below the discount would wrap in 32 bits; it is held at the largest price.
      {R"([{"item_type": "katana", "price": -2147483648}])",
       {{item::Katana, 1, 1.0f, std::numeric_limits<std::int32_t>::min()},
        {item::Katana, 1, 0.1f, std::numeric_limits<std::int32_t>::max()},
        {item::Katana, 1, 0.5f, std::numeric_limits<std::int32_t>::max()},
        {item::Katana, 1, 0.75f, std::numeric_limits<std::int32_t>::max()}}},
      {"[]", {}},
  };
  for (const Case& c : cases) expect_prizes(c.list, c.prizes);
}

TEST(CasinoPrizes, OneBadElementFailsTheList) {
  struct Case {
    const char* list;
    const char* error;  // part of the error text
  } cases[] = {
      {R"([{"item_type": "sword", "count": 3000000000, "price": 1}])", "an signed 32 bit integer"},
      {R"([{"item_type": "sword", "price": -3000000000}])", "an signed 32 bit integer"},
      {R"([{"item_type": "sword", "price": 1}, {"price": 1}])", R"(is missing "item_type" field)"},
      {R"([{"item_type": "sword"}])", R"(is missing "price" field)"},
      {R"([{"item_type": "swordx", "price": 1}])", "unknown variant `swordx`, there are no variants"},
      {R"([{"item_type": "sword", "count": -1, "price": 1}])", "count"},
      {R"([{"item_type": "sword", "durability": "worn", "price": 1}])", "durability"},
      {R"([{"item_type": "bow", "price": 1}])", "no item record"},
      {R"([7])", "casino prize"},
      {R"({"item_type": "sword", "price": 1})", "casino.sets"},
  };
  for (const Case& c : cases) {
    const auto prizes = read_list(c.list);
    ASSERT_FALSE(prizes) << c.list;
    EXPECT_NE(prizes.error().find(c.error), std::string::npos) << prizes.error();
  }
  auto empty = Config::from_json_text("{}");
  const auto missing = read_casino_prize_list(*empty, "casino.premium_sets", database());
  ASSERT_FALSE(missing);
  EXPECT_NE(missing.error().find("casino.premium_sets"), std::string::npos);
}

}  // namespace casino_cases
}  // namespace velmoran::modules::lootbox
