// The readers of item lists and of the "craft" and "shop" sections: what
// they accept and the message of what stops the start-up.
#include <gtest/gtest.h>

#include <limits>
#include <string>
#include <utility>
#include <vector>

#include "core/argconfig/config_json.h"
#include "modules/crafting/record_fields.h"
#include "modules/crafting/settings.h"

namespace velmoran::modules::crafting {
namespace crafting_settings_cases {

using inventory::item::Log;
using inventory::item::Rock;
using inventory::item::Sword;

// For text that is well-formed JSON; the bad sections below are wrong in their contents, not their
// syntax.
Config config(const std::string& json) { return Config::from_json_text(json).value(); }

// Item lists inside the records of the build, craft and shop sections.
TEST(ReadItemAmounts, ReadsAListOrFailsOnTheFirstBadElement) {
  struct Case {
    const char* what;
    const char* value;
    const char* error;  // nullptr: reads
  };
  // The expected messages are compared word for word. One bad element refuses the whole list, even
  // after a good one, so no recipe is read with part of its cost. Names are matched in any letter
  // case: Rock reads as rock.
  const Case cases[] = {
      {"two lines", R"([{"item": "log", "count": 10}, {"item": "Rock", "count": 2}])", nullptr},
      {"empty", R"([])", nullptr},
      {"not a list", R"({"item": "log", "count": 1})", "invalid type: object, expected a sequence"},
      {"item missing", R"([{"count": 1}])", "missing field `item`"},
      {"count missing", R"([{"item": "log"}])", "missing field `count`"},
      {"unknown item", R"([{"item": "log", "count": 1}, {"item": "lgo", "count": 1}])", "Can't parse item type: lgo"},
      {"negative count", R"([{"item": "log", "count": -1}])", "invalid value: -1 is out of range"},
      {"count not a number", R"([{"item": "log", "count": "many"}])", "invalid type: expected an integer"},
      {"item not a text", R"([{"item": 2, "count": 1}])", "invalid type: expected a string"},
      {"element not a table", R"([5])", "invalid type: number, expected a map"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const auto items = records::read_item_amounts(nlohmann::json::parse(c.value));
    if (c.error == nullptr) {
      // The text after << is built only when the expectation fails, so error() is not called on a
      // list that was read.
      EXPECT_TRUE(items.has_value()) << items.error();
    } else {
      ASSERT_FALSE(items.has_value());
      EXPECT_EQ(items.error(), c.error);
    }
  }
  // The table looks at success alone; this list checks what was read and that the order of the
  // text is kept.
  const auto items = records::read_item_amounts(nlohmann::json::parse(R"([{"item": "log", "count": 10}, {"item": "rock", "count": 2}])"));
  ASSERT_TRUE(items.has_value());
  ASSERT_EQ(items->size(), 2u);
  EXPECT_EQ((*items)[0].item, Log);
  EXPECT_EQ((*items)[0].count, 10);
  EXPECT_EQ((*items)[1].item, Rock);
}

// A kind named twice costs the sum of its lines, in the place of its first line.
TEST(ReadItemAmounts, LinesOfOneKindAreSummed) {
  struct Case {
    const char* what;
    const char* value;
    std::vector<std::pair<inventory::ItemType, std::int64_t>> lines;
  };
  // In the second case log 1 and LOG 3 become one line of 4 that keeps the first place, with rock
  // 2 after it. In the third the sum would be 2^63, one more than std::int64_t holds, so it stays
  // at 9223372036854775807 instead of wrapping to a negative cost.
  const Case cases[] = {
      {"log twice", R"([{"item": "log", "count": 10}, {"item": "log", "count": 10}])", {{Log, 20}}},
      {"apart, in any letter case",
       R"([{"item": "log", "count": 1}, {"item": "rock", "count": 2}, {"item": "LOG", "count": 3}])",
       {{Log, 4}, {Rock, 2}}},
      {"a sum beyond 2^63-1 stays at it",
       R"([{"item": "log", "count": 9223372036854775807}, {"item": "log", "count": 1}])",
       {{Log, std::numeric_limits<std::int64_t>::max()}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const auto items = records::read_item_amounts(nlohmann::json::parse(c.value));
    ASSERT_TRUE(items.has_value()) << items.error();
    // Pairs let one EXPECT_EQ compare kinds, counts and order.
    std::vector<std::pair<inventory::ItemType, std::int64_t>> lines;
    for (const ItemAmount& line : *items) lines.emplace_back(line.item, line.count);
    EXPECT_EQ(lines, c.lines);
  }
}

TEST(CraftAndShopSections, ReadTheirRecords) {
  // One text holds both sections, and each reader takes its own. The icon key must not stop the
  // recipe from being read, while fields left out get defaults: one item per craft for the sword,
  // no ingredients for the logs.
  const Config c = config(R"({
    "craft": {"sword": {"items": [{"item": "log", "count": 10}], "level": 3, "unlock": true,
                        "event": "Halloween", "icon": "for the client"},
              "log": {"count": 5}},
    "shop": {"sword": {"price": 250, "unlock": true}, "log": {"price": 0}}})");
  const auto recipes = read_recipes_configuration(c);
  ASSERT_TRUE(recipes.has_value()) << recipes.error();
  const Recipe& sword = recipes->recipes.at(Sword);
  EXPECT_EQ(sword.items.size(), 1u);
  EXPECT_EQ(sword.level, 3);
  EXPECT_TRUE(sword.unlock);
  // Event names are kept in lower case, the form in which the pipeline tests write them into a
  // recipe.
  EXPECT_EQ(sword.event, "halloween");
  EXPECT_EQ(sword.count, 1u);
  EXPECT_EQ(recipes->recipes.at(Log).count, 5u);
  EXPECT_TRUE(recipes->recipes.at(Log).items.empty());

  const auto products = read_shop_config(c);
  ASSERT_TRUE(products.has_value()) << products.error();
  EXPECT_EQ(products->products.at(Sword).price, 250);
  EXPECT_TRUE(products->products.at(Sword).unlock);
  // A price of 0 is accepted; a price left out is an error, as the next test shows.
  EXPECT_EQ(products->products.at(Log).price, 0);
}

TEST(CraftAndShopSections, ABadSectionFailsNamingTheKey) {
  struct Case {
    const char* json;
    bool shop;
    const char* error;
  };
  // The message names the key as deep as the fault is known: the section, the item, then the
  // field. A fault inside an ingredient list is reported at items, without the element's position.
  // Unlike the analytics setting, a missing craft section is an error. The price 3000000000 is
  // beyond 2147483647, the largest std::int32_t, and is refused, not wrapped.
  const Case cases[] = {
      {R"({})", false, "Bad setting craft: missing"},
      {R"({"shop": []})", true, "Bad setting shop: invalid type: sequence, expected a map"},
      {R"({"craft": {"swrd": {}}})", false, "Bad setting craft.swrd: Can't parse item type: swrd"},
      {R"({"craft": {"sword": {"items": [{"item": "x", "count": 1}]}}})", false,
       "Bad setting craft.sword.items: Can't parse item type: x"},
      {R"({"craft": {"sword": {"level": -1}}})", false, "Bad setting craft.sword.level: invalid value: -1 is out of range"},
      {R"({"craft": {"sword": {"count": 0}}})", false, "Bad setting craft.sword.count: invalid value: 0 is out of range"},
      {R"({"craft": {"sword": {"unlock": "yes"}}})", false, "Bad setting craft.sword.unlock: invalid type: expected a boolean"},
      {R"({"craft": {"sword": {"event": "spring"}}})", false, "Bad setting craft.sword.event: unknown variant `spring`"},
      {R"({"craft": {"sword": 5}})", false, "Bad setting craft.sword: invalid type: number, expected a map"},
      {R"({"shop": {"sword": {}}})", true, "Bad setting shop.sword: missing field `price`"},
      {R"({"shop": {"sword": {"price": 3000000000}}})", true,
       "Bad setting shop.sword.price: invalid value: 3000000000 is out of range"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.json);
    // The readers return different types, so each has its own branch. The ASSERT comes first
    // because error() may be asked for only when there is no value.
    if (c.shop) {
      const auto products = read_shop_config(config(c.json));
      ASSERT_FALSE(products.has_value());
      EXPECT_EQ(products.error(), c.error);
    } else {
      const auto recipes = read_recipes_configuration(config(c.json));
      ASSERT_FALSE(recipes.has_value());
      EXPECT_EQ(recipes.error(), c.error);
    }
  }
}

}  // namespace crafting_settings_cases
}  // namespace velmoran::modules::crafting
