// The rules a spawn request is measured against, case by case.
#include <gtest/gtest.h>

#include <zlib.h>

#include <string>
#include <vector>

#include "modules/network/spawning.h"
#include "modules/network/spawn/module_report_encoding.h"

namespace velmoran::modules::network {
namespace spawning_rules_cases {

using testing::encode_report;

// The 128-byte limit applies to the raw input, before trimming: three spaces and 126 brackets make
// 129 bytes and give "Unknown", though the trimmed text would fit. The later cut counts
// characters, not bytes, so the accented e uses two code points but one of the two places allowed.
TEST(Nickname, IsCleanedAsThePlayersSeeIt) {
  struct Case {
    std::string in;
    std::uint64_t max;
    std::string out;
  };
  const std::string b128(128, 'a');
  // Literals such as "ab\x03" "c" are split because a hex escape takes in every hex digit that
  // follows; written as one literal, the c would become part of the escape.
  const Case cases[] = {
      {"<a>", 24, "[a]"},
      {"  Bob  ", 24, "Bob"},
      {" \t\n ", 24, "Unknown"},
      {"", 24, "Unknown"},
      {"ab\x03" "c", 24, "abc"},
      {"\x03\x03", 24, "Unknown"},
      {"abcdef", 3, "abc"},
      // A cluster is kept whole: e + combining acute counts as one character.
      {"e\xCC\x81xyz", 2, "e\xCC\x81x"},
      {"Bob", 0, "Unknown"},
      // 128 bytes are cleaned (then cut), 129 bytes are not cleaned at all.
      {b128, 200, b128},
      {b128, 24, std::string(24, 'a')},
      {b128 + "a", 200, "Unknown"},
      {"   " + std::string(126, '<'), 200, "Unknown"},
      // The word filter sees the nickname as it is shown.
      {"<fuck> u", 24, "[****] u"},
      {"fu\x03" "ck", 24, "****"},
      {"shitty", 4, "****"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.in);
    EXPECT_EQ(clean_nickname(c.in, c.max), c.out);
  }
  EXPECT_EQ(kDefaultMaxNicknameLength, 24u);
}

TEST(Nickname, ControlCharactersNeverReachALogLine) {
  // Only the escape byte itself goes; the "[31m" after it is printable and stays as harmless text.
  // The literal is split before the e for the same hex-escape reason as in the nickname cases.
  EXPECT_EQ(loggable_text("a\nb\rc\x1b[31md\x7f" "e"), "abc[31mde");
  EXPECT_EQ(loggable_text("x\xC2\x85y"), "xy");          // U+0085, a C1 control
  EXPECT_EQ(loggable_text("\xC3\xA9t\xC3\xA9"), "\xC3\xA9t\xC3\xA9");  // letters stay
}

backend::UserData account() {
  backend::UserData user;
  user.id = "u1";
  return user;
}

// is_subscribed receives no time argument, so the expiry is a fixed value far ahead rather than
// one worked out from the current time.
backend::UserData premium_account() {
  backend::UserData user = account();
  user.premium_expire_date = backend::UtcTime{4'000'000'000, 0};
  return user;
}

TEST(Admission, PrivilegeAndSubscription) {
  // Badge 0 alone is enough, and so is 3 among other badges. The supporter list differs from the
  // administrator list only in its second entry, so the result hangs on that one.
  const std::vector<authentication::BadgeKind> developer{0}, administrator{1, 3}, supporter{1, 2};
  EXPECT_TRUE(is_privileged(&developer));
  EXPECT_TRUE(is_privileged(&administrator));
  EXPECT_FALSE(is_privileged(&supporter));
  EXPECT_FALSE(is_privileged(nullptr));

  const backend::UserData plain = account();
  backend::UserData community = account();
  community.community_active = true;
  community.community_subscription_expire_date = backend::UtcTime{4'000'000'000, 0};
  const backend::UserData premium = premium_account();
  EXPECT_FALSE(is_subscribed(nullptr));
  EXPECT_FALSE(is_subscribed(&plain));
  EXPECT_TRUE(is_subscribed(&community));
  EXPECT_TRUE(is_subscribed(&premium));
}

// The three flags stand for official servers only, locked and advertisement, in that order, and
// the last number repeats the key. Numbers left out, such as 5, serve as requests that the table
// doesn't know.
appearance::Skins skin_table() {
  appearance::Skins skins;
  skins.entries[0] = {false, false, false, 0};
  skins.entries[4] = {false, false, false, 4};
  skins.entries[10] = {false, true, false, 10};   // locked
  skins.entries[31] = {true, false, false, 31};   // official servers only
  skins.entries[19] = {false, false, true, 19};   // advertisement
  skins.entries[33] = {false, false, true, 33};   // advertisement
  return skins;
}

TEST(CharacterSkin, FollowsTheTableAndTheAccount) {
  const appearance::Skins skins = skin_table();
  const backend::UserData plain = account();
  backend::UserData owner = account();
  owner.unlocked_skins = {10};
  const backend::UserData premium = premium_account();
  struct Case {
    const char* what;
    std::int32_t requested;
    const backend::UserData* record;
    bool ad_skin;
    std::int32_t skin;
  };
  const Case cases[] = {
      {"free skin", 4, nullptr, false, 4},
      {"not in the table", 5, &premium, false, 0},
      {"negative", -1, &premium, false, 0},
      {"past the last kind", 46, &premium, false, 0},
      {"locked, signed out", 10, nullptr, false, 0},
      {"locked, not owned", 10, &plain, false, 0},
      {"locked, owned", 10, &owner, false, 10},
      {"locked, premium", 10, &premium, false, 10},
      {"official servers only", 31, &premium, false, 0},
      {"ad skin picks among the ad skins", 4, nullptr, true, 33},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // The picker stands in for the random choice and returns the last index. With the two ad skins
    // 19 and 33 it gets n = 2 and returns 1, which selects 33 whatever skin was requested.
    EXPECT_EQ(choose_character_skin(skins, c.record, c.requested, c.ad_skin, [](std::size_t n) { return n - 1; }),
              c.skin);
  }
  appearance::Skins no_ads;
  no_ads.entries[4] = {false, false, false, 4};
  // With no ad skins there is nothing to pick from, so the picker must not be called: it would
  // throw and fail the test. The requested skin 4 applies instead. The explicit return type is
  // needed because a body that only throws would be deduced as void.
  EXPECT_EQ(choose_character_skin(no_ads, nullptr, 4, true, [](std::size_t) -> std::size_t { throw 1; }), 4);
}

TEST(WeaponSkins, OnlyExistingFreeOwnedOrPremiumPairsApply) {
  appearance::WeaponSkins table;
  table.entries["sword_free"] = {1, inventory::item::Sword, false, false, false};
  table.entries["sword_locked"] = {2, inventory::item::Sword, false, true, false};
  table.entries["bow_locked"] = {2, inventory::item::Bow, false, true, true};
  backend::UserData owner = account();
  // Ownership is kept per item type. Owning sword skin 2 must not unlock bow skin 2, although both
  // have the same number.
  owner.unlocked_item_skins[inventory::item::Sword] = {2};
  const backend::UserData premium = premium_account();

  using Map = std::unordered_map<inventory::ItemType, std::int32_t>;
  // Items and skin ids are paired by position. The last three entries are item numbers with no
  // skin in the table, including one below zero, and they must drop out without disturbing the
  // valid pairs.
  const std::vector<std::int32_t> items{inventory::item::Sword, inventory::item::Bow, 345, 99999, -3};
  const std::vector<std::int32_t> free_ids{1, 2, 1, 1, 1};
  // Bow skin 2 is locked and nobody is signed in, so only the sword pair is left. The outer
  // parentheses keep the commas inside the braces from splitting the macro's arguments.
  EXPECT_EQ(choose_weapon_skins(table, nullptr, items, free_ids), (Map{{inventory::item::Sword, 1}}));
  const std::vector<std::int32_t> locked_ids{2, 2};
  EXPECT_EQ(choose_weapon_skins(table, nullptr, items, locked_ids), Map{});
  EXPECT_EQ(choose_weapon_skins(table, &owner, items, locked_ids), (Map{{inventory::item::Sword, 2}}));
  EXPECT_EQ(choose_weapon_skins(table, &premium, items, locked_ids),
            (Map{{inventory::item::Sword, 2}, {inventory::item::Bow, 2}}));
  // Extra item indexes past the skin list are ignored.
  EXPECT_EQ(choose_weapon_skins(table, nullptr, items, {}), Map{});
}

TEST(NewPlayerBadges, ComeFromTheAccount) {
  struct Case {
    const char* what;
    std::vector<std::int32_t> codes;
    std::int32_t prestige;
    bool premium;
    bool april;
    std::string nickname;
    std::vector<authentication::BadgeKind> badges;
  };
  // The prestige badge is 19 plus the prestige in the rows for 1, 14 and 25, giving 20, 33 and 44.
  // Prestige 26 falls back to 20, and 0 adds none. The last row fixes the order: account codes,
  // April, premium, prestige.
  const Case cases[] = {
      {"administrator dropped, unknown codes dropped", {3, 1, 45, -1, 5}, 0, false, false, "x", {1, 5}},
      {"youtuber badge only under a channel name", {2, 8}, 0, false, false, "x", {}},
      {"youtuber badge under the channel name", {2, 8}, 0, false, false, "Chan", {2, 8}},
      {"premium", {}, 0, true, false, "x", {16}},
      {"april fools", {}, 0, false, true, "x", {15}},
      {"prestige 14", {}, 14, false, false, "x", {33}},
      {"prestige 25", {}, 25, false, false, "x", {44}},
      {"prestige past the badges", {}, 26, false, false, "x", {20}},
      {"all in order", {0}, 1, true, true, "x", {0, 15, 16, 20}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    backend::UserData user = c.premium ? premium_account() : account();
    user.badges = c.codes;
    user.prestige = c.prestige;
    // Each case has the same channel name, so the nickname alone decides whether badges 2 and 8
    // are kept.
    user.youtube_channel_names = {"Chan"};
    EXPECT_EQ(new_player_badges(user, c.nickname, c.april), c.badges);
  }
}

TEST(SkinNameForAnalytics, NamesOneToFortyFiveElseKnight) {
  EXPECT_EQ(skin_name_for_analytics(4), "samurai");
  EXPECT_EQ(skin_name_for_analytics(45), "rabbitviking");
  EXPECT_EQ(skin_name_for_analytics(0), "knight");
  EXPECT_EQ(skin_name_for_analytics(46), "knight");
  EXPECT_EQ(skin_name_for_analytics(-1), "knight");
}

TEST(ModuleReport, DecodesOnlyWellFormedBoundedReports) {
  EXPECT_EQ(read_module_report(encode_report("a.dll\nb.dll")), "a.dll\nb.dll");
  EXPECT_EQ(read_module_report(encode_report(std::string(4095, 'x'))), std::string(4095, 'x'));

  std::string lines_255;
  // 254 newlines and a final "m" make 255 lines in only 509 characters, far below the 4096 at
  // which a report is refused for size. Adding one more newline, as a case below does, is already
  // too much.
  for (int i = 0; i < 254; ++i) lines_255 += "m\n";
  lines_255 += "m";
  EXPECT_TRUE(read_module_report(encode_report(lines_255)).has_value());

  const std::string good = encode_report("a.dll");
  const std::string bad[] = {
      "",
      "abcd",                              // nothing after the key
      "ab",
      good.substr(0, good.size() - 1),     // broken padding
      good.substr(0, 4) + "!!!!",          // not Base64
      "abce" + good.substr(4),             // another key: the stream does not inflate
      encode_report(std::string(4096, 'x')),
      encode_report(std::string(256, '\n')),
      encode_report(lines_255 + "\n"),
      // A small report that would inflate to 50 MB is cut off, not inflated.
      encode_report(std::string(50u << 20, 'a')),
  };
  for (const std::string& env : bad) {
    // The trace is cut to 40 characters because the 50 MB case is still tens of thousands of
    // characters long after compression.
    SCOPED_TRACE(env.substr(0, 40));
    EXPECT_FALSE(read_module_report(env).has_value());
  }
}

}  // namespace spawning_rules_cases
}  // namespace velmoran::modules::network
