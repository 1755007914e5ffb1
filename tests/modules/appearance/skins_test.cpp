// The skin tables as the settings give them.
#include <gtest/gtest.h>

#include <string>

#include "modules/appearance/skins.h"

namespace velmoran::modules::appearance {
namespace skins_cases {

// Turns JSON text into a Config and checks how skin names, the skin table and the weapon skin
// table are read from it. The loaders return either a table or an error text, so tests check for a
// value before looking at entries. The JSON given here must be well formed, because the parse
// result is unwrapped without a check; bad settings are bad only in their content.
Config config_of(const std::string& json) { return Config::from_json_text(json).value(); }

TEST(SkinNames, MatchWholeNamesInAnyCase) {
  struct Case {
    const char* text;
    // Empty means that the name must be refused.
    std::optional<int> kind;
  };
  // "rabbit" gives 40 although it also begins "rabbitviking", which gives 45, and "viking" alone
  // is refused although it ends that name. A leading space or a trailing digit is enough to refuse
  // a known name.
  const Case cases[] = {{"knight", 0},       {"Knight", 0},        {"SAMURAI", 4}, {"rabbit", 40},
                        {"rabbitviking", 45}, {"fairy", 44},       {"viking", {}}, {" knight", {}},
                        {"knight2", {}},      {"", {}}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    const auto kind = parse_skin_name(c.text);
    if (c.kind) {
      ASSERT_TRUE(kind.has_value());
      EXPECT_EQ(*kind, *c.kind);
    } else {
      ASSERT_FALSE(kind.has_value());
      EXPECT_EQ(kind.error(), "no match");
    }
  }
}

TEST(SkinsTable, ReadsEntriesKeyedByKindWithTheLaterOfTwoKept) {
  const Config config = config_of(R"({"skins": {
      "a": {"ty": "Samurai", "locked": true, "only_official_servers": false},
      "b": {"ty": "mascot", "locked": false, "only_official_servers": true, "ad_skin": true},
      "c": {"ty": "samurai", "locked": false, "only_official_servers": false}}})");
  const auto skins = load_skins(config);
  ASSERT_TRUE(skins.has_value()) << skins.error();
  // Three entries leave two, because "Samurai" and "samurai" are both kind 4 and share one key.
  ASSERT_EQ(skins->entries.size(), 2u);
  const SkinEntry& samurai = skins->entries.at(4);
  // "a" had locked set to true, so false shows that it was replaced. "c" is last both in the text
  // and by name, so this does not tell which of the two orders decides.
  EXPECT_FALSE(samurai.locked);  // "c" came later
  // Neither samurai entry gives ad_skin: it may be left out and then reads as false, unlike the
  // fields whose absence is an error in the next test.
  EXPECT_FALSE(samurai.ad_skin);
  const SkinEntry& mascot = skins->entries.at(19);
  EXPECT_TRUE(mascot.ad_skin);
  EXPECT_TRUE(mascot.only_official_servers);
}

TEST(SkinsTable, BadEntriesAndAMissingSectionStopLoading) {
  struct Case {
    const char* json;
    const char* error_part;
  };
  // The first case has an unknown name, the next three each lack one required field, and the last
  // two have the section missing or of the wrong type. The second text only has to occur somewhere
  // in the error.
  const Case cases[] = {
      {R"({"skins": {"a": {"ty": "viking", "locked": true, "only_official_servers": false}}})", "Can't parse skin type"},
      {R"({"skins": {"a": {"ty": "knight", "only_official_servers": false}}})", "locked"},
      {R"({"skins": {"a": {"ty": "knight", "locked": true}}})", "only_official_servers"},
      {R"({"skins": {"a": {"locked": true, "only_official_servers": false}}})", "ty"},
      {R"({"other": {}})", "skins"},
      {R"({"skins": 5})", "skins"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.json);
    const auto skins = load_skins(config_of(c.json));
    ASSERT_FALSE(skins.has_value());
    EXPECT_NE(skins.error().find(c.error_part), std::string::npos) << skins.error();
  }
  // An empty section is accepted; only a missing or malformed one is an error.
  EXPECT_TRUE(load_skins(config_of(R"({"skins": {}})")).has_value());
}

TEST(WeaponSkinsTable, KeepsEveryNamedEntryAndFailsWholeOnOneBadEntry) {
  const auto good = load_weapon_skins(config_of(R"({"weapon-skins": {
      "one": {"item_type": "sword", "id": 2, "premium": true, "locked": true, "only_official_servers": false},
      "two": {"item_type": "sword", "id": 2, "premium": false, "locked": false, "only_official_servers": false}}})"));
  ASSERT_TRUE(good.has_value()) << good.error();
  // Both entries are a sword with id 2 and both stay, because this table is keyed by the entry's
  // name and not by what it describes.
  ASSERT_EQ(good->entries.size(), 2u);
  EXPECT_EQ(good->entries.at("one").item_type, inventory::item::Sword);
  EXPECT_EQ(good->entries.at("one").id, 2);
  EXPECT_TRUE(good->entries.at("one").premium);
  EXPECT_FALSE(good->entries.at("two").locked);

  // The first text puts a valid entry beside the bad one, and the whole load must still fail. The
  // id 4294967296 is 2^32, one more than 32 unsigned bits can hold; cut down to 32 bits it would
  // become 0 and pass as an ordinary id.
  const char* bad[] = {
      R"({"weapon-skins": {"ok": {"item_type": "sword", "id": 1, "premium": false, "locked": false, "only_official_servers": false},
                           "bad": {"item_type": "nosuchitem", "id": 1, "premium": false, "locked": false, "only_official_servers": false}}})",
      R"({"weapon-skins": {"bad": {"item_type": "sword", "premium": false, "locked": false, "only_official_servers": false}}})",
      R"({"weapon-skins": {"bad": {"item_type": "sword", "id": 1, "locked": false, "only_official_servers": false}}})",
      R"({"weapon-skins": {"bad": {"item_type": "sword", "id": 4294967296, "premium": false, "locked": false, "only_official_servers": false}}})",
      R"({})",
  };
  for (const char* json : bad) {
    SCOPED_TRACE(json);
    EXPECT_FALSE(load_weapon_skins(config_of(json)).has_value());
  }
}

}  // namespace skins_cases
}  // namespace velmoran::modules::appearance
