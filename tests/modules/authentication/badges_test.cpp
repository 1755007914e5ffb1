// Badge names, the badge filter at authorization and the item-skin list.
#include <gtest/gtest.h>

#include <algorithm>
#include <limits>
#include <optional>
#include <string>
#include <vector>

#include "modules/authentication/badges.h"
#include "modules/network/protos/main.msg.h"

namespace velmoran::modules::authentication {
namespace badges_cases {

TEST(ParseBadgeName, AcceptsEveryTableNameInAnyCaseAndNothingElse) {
  struct Case {
    std::string text;
    std::optional<int> kind;
  };
  const std::vector<Case> cases = {
      {"robot", 19},         {"PREMIUM", 16},      {"prestige_25", 44}, {"Prestige_1", 20},
      {"developer", 0},      {"DéVeLoPeR", std::nullopt},
      {"prestige_26", std::nullopt}, {"prestige_0", std::nullopt},  {"prestige_01", std::nullopt},
      {"", std::nullopt},    {" robot", std::nullopt}, {"robot ", std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    const Expected<BadgeKind> parsed = parse_badge_name(c.text);
    if (c.kind) {
      ASSERT_TRUE(parsed.has_value());
      EXPECT_EQ(*parsed, *c.kind);
    } else {
      ASSERT_FALSE(parsed.has_value());
      EXPECT_EQ(parsed.error(), "no match");
    }
  }
  // Every number names one badge and reads back to itself.
  for (std::size_t kind = 0; kind < kBadgeNames.size(); ++kind) {
    const Expected<BadgeKind> parsed = parse_badge_name(kBadgeNames[kind]);
    ASSERT_TRUE(parsed.has_value()) << kBadgeNames[kind];
    EXPECT_EQ(*parsed, kind);
  }
}

TEST(ParseBadgeName, LowerCasesBeyondAscii) {
  // The Kelvin sign (U+212A) lower-cases to a plain "k".
  EXPECT_EQ(*parse_badge_name("MAPMA\xE2\x84\xAA" "ER"), 17);
  // A capital I with dot (U+0130) lower-cases to "i" and a combining dot, so it is no plain "i".
  EXPECT_FALSE(parse_badge_name("FR\xC4\xB0" "END").has_value());
}

TEST(FilterBadges, DropsYoutuberBadgesOfUnacceptedNamesAndCodesThatAreNoBadges) {
  struct Case {
    const char* what;
    std::vector<std::int32_t> codes;
    std::string name;
    std::vector<std::string> accepted;
    std::vector<BadgeKind> kept;
  };
  const std::vector<Case> cases = {
      {"name not accepted", {2, 5, 9, 50}, "bob", {"alice"}, {5}},
      {"name accepted", {2, 5, 9, 50}, "alice", {"bob", "alice"}, {2, 5, 9}},
      {"all four tiers", {7, 8, 2, 9}, "bob", {}, {}},
      {"byte-for-byte name match", {8}, "Alice", {"alice"}, {}},
      {"no name, empty text accepted", {2, 5, 9, 50}, "", {""}, {2, 5, 9}},
      {"no name, not accepted", {2, 5, 9, 50}, "", {"alice"}, {5}},
      {"bounds", {2, 0, 99, 44, 45}, "bob", {}, {0, 44}},
      {"negatives never wrap into badges", {-1, -256, -254, 16, std::numeric_limits<std::int32_t>::min()}, "bob", {}, {16}},
      {"order and repeats kept", {16, 1, 16, 3}, "bob", {}, {16, 1, 16, 3}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(filter_badges(c.codes, c.name, c.accepted), c.kept);
  }
}

TEST(ItemSkinList, OneEntryPerItemWithItsSkinsInStoredOrder) {
  EXPECT_TRUE(item_skin_list({}).empty());
  const std::unordered_map<std::int32_t, std::vector<std::int32_t>> unlocked = {
      {12, {3, 1, 2}}, {40, {}}, {7, {9}}};
  std::vector<velmoran::protos::ItemSkins> list = item_skin_list(unlocked);
  ASSERT_EQ(list.size(), 3u);
  std::sort(list.begin(), list.end(), [](const auto& a, const auto& b) { return a.item < b.item; });
  EXPECT_EQ(list[0].item, 7);
  EXPECT_EQ(list[0].skins, std::vector<std::int32_t>{9});
  EXPECT_EQ(list[1].item, 12);
  EXPECT_EQ(list[1].skins, (std::vector<std::int32_t>{3, 1, 2}));
  EXPECT_EQ(list[2].item, 40);
  EXPECT_TRUE(list[2].skins.empty());
}

}  // namespace badges_cases
}  // namespace velmoran::modules::authentication
