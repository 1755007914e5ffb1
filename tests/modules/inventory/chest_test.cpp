#include "modules/inventory/chest.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/argconfig/settings_reader.h"

namespace velmoran::modules::inventory {
namespace chest_cases {

Config chest_config(const std::string& json) {
  auto config = Config::from_json_text(json);
  EXPECT_TRUE(config) << json;
  return config ? *config : Config{};
}

std::vector<std::pair<ItemType, std::uint64_t>> pairs(const std::vector<ChestItem>& items) {
  std::vector<std::pair<ItemType, std::uint64_t>> out;
  for (const ChestItem& item : items) out.emplace_back(item.kind, item.count);
  return out;
}

const std::vector<std::pair<ItemType, std::uint64_t>> kSwordAndLogs = {{item::Sword, 2}, {item::Log, 10}};

TEST(ChestItemsReader, ReadsTheListAndTheJsonTextForms) {
  struct Case {
    const char* name;
    std::string items;  // the JSON value of entities.chest.chest.items
    std::vector<std::pair<ItemType, std::uint64_t>> expected;
  };
  const std::vector<Case> cases = {
      {"list of tables", R"([{"item": "sword", "count": 2}, {"item": "Log", "count": 10, "note": "x"}])",
       kSwordAndLogs},
      {"text of objects", R"("[{\"item\": \"sword\", \"count\": 2}, {\"count\": 10, \"item\": \"LOG\", \"x\": 1}]")",
       kSwordAndLogs},
      {"text of pairs", R"("[[\"sword\", 2], [\"log\", 10]] ")", kSwordAndLogs},
      {"empty list", "[]", {}},
      {"duplicate kinds stay apart", R"([{"item": "log", "count": 1}, {"item": "log", "count": 1}])",
       {{item::Log, 1}, {item::Log, 1}}},
      {"count as text in the list form", R"([{"item": "log", "count": "12"}])", {{item::Log, 12}}},
  };
  for (const Case& c : cases) {
    const Config config = chest_config(R"({"entities": {"chest": {"chest": {"items": )" + c.items + "}}}}");
    ChestTemplate chest;
    read_chest_config(chest, "entities.chest", config);
    ASSERT_TRUE(chest.items) << c.name;
    EXPECT_EQ(pairs(*chest.items), c.expected) << c.name;
  }
}

TEST(ChestItemsReader, AnyFaultLeavesTheItemsAsTheyWere) {
  struct Case {
    const char* name;
    std::string items;
    std::string error;  // a part of the reader's message
  };
  const std::vector<Case> cases = {
      {"negative count in the text", R"("[[\"log\", -1]]")", "Can't parse"},
      {"count written as a string in the text", R"("[[\"log\", \"5\"]]")", "Can't parse"},
      {"fractional count in the text", R"("[[\"log\", 1.5]]")", "Can't parse"},
      {"unknown kind in the text", R"("[{\"item\": \"wood\", \"count\": 1}]")", "Can't parse"},
      {"text after the list", R"("[[\"log\", 1]] x")", "Can't parse"},
      {"member given twice", R"("[{\"item\": \"log\", \"item\": \"rock\", \"count\": 1}]")", "Can't parse"},
      {"member missing", R"("[{\"item\": \"log\"}]")", "Can't parse"},
      {"pair of three", R"("[[\"log\", 1, 2]]")", "Can't parse"},
      {"not a list", R"("{}")", "Can't parse"},
      {"element without item", R"([{"count": 2}])", "is missing item field"},
      {"element that is no table", R"([5])", "invalid type"},
      {"item given as a table", R"([{"item": {}, "count": 1}])", "invalid type"},
      {"negative count in the list", R"([{"item": "log", "count": -4}])", "invalid value"},
      {"a table instead of a list", R"({"a": 1})", "entities.chest.chest.items"},
  };
  for (const Case& c : cases) {
    const Config config = chest_config(R"({"entities": {"chest": {"chest": {"items": )" + c.items + "}}}}");
    const auto read = read_chest_items(config, "entities.chest.chest.items");
    ASSERT_FALSE(read) << c.name;
    EXPECT_NE(read.error().find(c.error), std::string::npos) << c.name << ": " << read.error();
    ChestTemplate chest;
    chest.items = std::vector<ChestItem>{{item::Rock, 1}};
    read_chest_config(chest, "entities.chest", config);
    ASSERT_TRUE(chest.items) << c.name;
    EXPECT_EQ(chest.items->size(), 1u) << c.name;
  }
  ChestTemplate chest;
  read_chest_config(chest, "entities.chest", Config{});
  EXPECT_FALSE(chest.items) << "no key: no items";
}

// A table without its count, or naming no item kind, is a mistake in the
// settings rather than a value to skip: it is refused naming the key.
TEST(ChestItemsReader, AnEntryWithoutCountOrWithAnUnknownItemIsAConfigurationError) {
  struct Case {
    const char* name;
    std::string items;
    std::string problem;
  };
  const std::vector<Case> cases = {
      {"entry without count", R"([{"item": "log", "count": 2}, {"item": "sword"}])", "entry 1 is missing \"count\""},
      {"item naming no kind", R"([{"item": "wood", "count": 1}])", "names no item kind \"wood\""},
      {"item naming no kind and no count", R"([{"item": "wood"}])", "wood"},
  };
  for (const Case& c : cases) {
    const Config config = chest_config(R"({"entities": {"chest": {"chest": {"items": )" + c.items + "}}}}");
    ChestTemplate chest;
    try {
      read_chest_config(chest, "entities.chest", config);
      ADD_FAILURE() << c.name << ": accepted";
    } catch (const settings::SettingsError& error) {
      EXPECT_EQ(error.key(), "entities.chest.chest.items") << c.name;
      EXPECT_NE(std::string(error.what()).find(c.problem), std::string::npos) << c.name << ": " << error.what();
    }
  }
}

}  // namespace chest_cases
}  // namespace velmoran::modules::inventory
