/*
 * Checks the mapping between item names, kind numbers and configuration values. Names are matched
 * without regard to case but otherwise exactly, and the row table is walked to confirm that
 * parsing and both name lookups agree with each other. The number range has a gap at 27, which
 * must behave like an out-of-range number. The configuration tests then compare three readers that
 * treat missing, empty and unusable values differently.
 */
#include "modules/inventory/item_kinds.h"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <utility>
#include <vector>

#include "utils/text.h"

namespace velmoran::modules::inventory {
namespace item_kinds_cases {

TEST(ItemKinds, NamesParseToTheirKinds) {
  // The Kelvin sign row needs Unicode lower-casing, since its three bytes are not an ASCII letter.
  // Its literal is split in two because a hex escape takes in every hex digit that follows, and
  // the "a" of "atana" is one.
  struct Case {
    std::string text;
    ItemType expected;
  } cases[] = {
      {"hand", 0},        {"sword", 1},   {"Sword", 1},     {"SWORD", 1},
      {"astraspear", 344}, {"skinswitcher_random", 317},   {"SkinSwitcher_Random", 317},
      {"NoThInG", 318},   {"GoldOre", 4}, {"\xE2\x84\xAA" "atana", item::Katana},  // Kelvin sign lower-cases to k
  };
  for (const Case& c : cases) {
    const auto parsed = parse_item_type(c.text);
    ASSERT_TRUE(parsed.has_value()) << c.text;
    EXPECT_EQ(*parsed, c.expected) << c.text;
  }
}

TEST(ItemKinds, TextsThatAreNoExactNameFail) {
  // Surrounding spaces are not trimmed, a longer word is no match, and digits are not taken as a
  // kind number.
  for (const std::string text : {"", " sword", "sword ", "swords", "27", "skinswitcher random", "İtem"}) {
    const auto parsed = parse_item_type(text);
    ASSERT_FALSE(parsed.has_value()) << text;
    EXPECT_EQ(parsed.error(), "no match");
  }
}

TEST(ItemKinds, EveryRowIsConsistent) {
  std::set<std::string_view> names;
  for (const ItemKindRow& row : kItemKinds) {
    EXPECT_EQ(to_lower_unicode(row.display_name), row.settings_name);
    // The insert reports false for a name already seen, so two rows sharing a settings name fail
    // here.
    EXPECT_TRUE(names.insert(row.settings_name).second) << row.settings_name;
    EXPECT_EQ(parse_item_type(row.display_name).value_or(kNoItem), row.type);
    EXPECT_EQ(item_type_name(row.type), row.settings_name);
    EXPECT_EQ(item_type_display_name(row.type), row.display_name);
  }
  EXPECT_FALSE(is_item_kind(27));
  EXPECT_EQ(item_type_name(27), "");
  EXPECT_EQ(item_type_name(kNoItem), "");
}

TEST(ItemKinds, NumbersBecomeKindsOrNoItem) {
  // Covers both sides of the gap at 27, the step from 344 to 345, and the largest 32-bit value.
  const std::pair<std::uint32_t, ItemType> cases[] = {
      {26, 26}, {27, kNoItem}, {28, 28}, {344, 344}, {345, kNoItem}, {4294967295u, kNoItem}};
  for (const auto& [index, expected] : cases) EXPECT_EQ(item_type_from_index(index), expected) << index;
}

TEST(ItemKinds, ConfigurationReads) {
  auto config = Config::from_json_text(
      R"({"a": "Sword", "n": 5, "e": "", "z": null, "bad": "sworde", "t": {"x": 1}, "l": ["sword"]})");
  ASSERT_TRUE(config.has_value());

  // The fallback 0 is the kind "hand", which differs from both Sword and kNoItem, so a failed read
  // can't pass as the expected value here or below.
  EXPECT_EQ(get_item_type_setting(*config, "a").value_or(0), item::Sword);
  // A value that names no kind fails with the bare key; a missing key and a
  // table keep the reader's own error.
  const std::vector<std::pair<const char*, std::string>> failures = {
      {"bad", "bad"},
      {"n", "n"},
      {"missing", "configuration property \"missing\" not found"},
      {"t", "invalid type: map"},
  };
  for (const auto& [key, error] : failures) {
    const auto read = get_item_type_setting(*config, key);
    ASSERT_FALSE(read.has_value()) << key;
    // Compares just the beginning, so the reader may add details after the expected text.
    EXPECT_EQ(read.error().substr(0, error.size()), error) << key << ": " << read.error();
  }

  // A missing key, null and an empty string all mean no item and are not errors. A name that is
  // present but unknown still fails, as "bad" shows below.
  EXPECT_EQ(read_optional_item_type(*config, "missing").value_or(0), kNoItem);
  EXPECT_EQ(read_optional_item_type(*config, "z").value_or(0), kNoItem);
  EXPECT_EQ(read_optional_item_type(*config, "e").value_or(0), kNoItem);
  EXPECT_EQ(read_optional_item_type(*config, "a").value_or(0), item::Sword);
  EXPECT_EQ(read_optional_item_type(*config, "bad").error(), "bad");
  EXPECT_FALSE(read_optional_item_type(*config, "l").has_value());

  EXPECT_EQ(deserialize_item_type(*config, "a").value_or(0), item::Sword);
  // This reader quotes the offending value instead of the key, and the number 5 appears as text.
  EXPECT_EQ(deserialize_item_type(*config, "n").error(), "unknown variant `5`, there are no variants");
  EXPECT_EQ(deserialize_item_type(*config, "bad").error(), "unknown variant `sworde`, there are no variants");
  EXPECT_FALSE(deserialize_item_type(*config, "t").has_value());
}

}  // namespace item_kinds_cases
}  // namespace velmoran::modules::inventory
