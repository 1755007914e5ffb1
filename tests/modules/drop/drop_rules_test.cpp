// The rules shared by every maker of lying items: spots, cutting stacks too
// large for one item, the stack an item stands for, drop rates and the
// limit settings.
#include "modules/drop/drop_rules.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <set>
#include <string>
#include <vector>

#include "drop_world.h"
#include "modules/drop/settings.h"

namespace velmoran::modules::drop {
namespace drop_rules_cases {

using inventory::item::Log;
using testing::stack_of;

TEST(DropSpots, RoundHalvesAwayFromZeroAndHoldToTheSigned32BitRange) {
  constexpr std::int32_t kMin = std::numeric_limits<std::int32_t>::min();
  constexpr std::int32_t kMax = std::numeric_limits<std::int32_t>::max();
  const float nan = std::numeric_limits<float>::quiet_NaN();
  const float inf = std::numeric_limits<float>::infinity();
  struct Case {
    Vec2f at;
    std::int32_t x, y;
  } cases[] = {
      {{10.4f, 3.6f}, 10, 4},   {{9.6f, 4.4f}, 10, 4},    {{0.5f, -0.5f}, 1, -1},  {{-0.5f, 0.5f}, -1, 1},
      {{-1.5f, -2.5f}, -2, -3}, {{-0.4f, 0.4f}, 0, 0},    {{2.49f, -2.51f}, 2, -3}, {{nan, 7.0f}, 0, 7},
      {{3e9f, -3e9f}, kMax, kMin}, {{inf, -inf}, kMax, kMin},
  };
  for (const Case& c : cases) {
    const auto [x, y] = spot_of(c.at);
    EXPECT_EQ(x, c.x) << c.at.x;
    EXPECT_EQ(y, c.y) << c.at.y;
  }
}

TEST(DropCounts, AStackAboveTheItemCountIsCutIntoSeveralItems) {
  constexpr std::uint64_t kMax = kMaxItemCount;
  struct Case {
    std::uint64_t count;
    std::vector<std::uint64_t> pieces;
  } cases[] = {
      {0, {0}},
      {kMax, {kMax}},
      {kMax + 1, {kMax, 1}},
      {3 * kMax, {kMax, kMax, kMax}},
      {2 * kMax + 7, {kMax, kMax, 7}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.count);
    const inventory::ItemStack stack = stack_of(Log, c.count);
    const auto pieces = split_for_items(stack);
    std::vector<std::uint64_t> counts;
    std::set<std::string> identities;
    std::uint64_t total = 0;
    for (const auto& piece : pieces) {
      counts.push_back(piece.count);
      identities.insert(piece.uuid);
      total += piece.count;
      EXPECT_EQ(piece.kind(), Log);
    }
    EXPECT_EQ(counts, c.pieces);
    EXPECT_EQ(total, c.count) << "no item is lost or made";
    EXPECT_EQ(identities.size(), pieces.size()) << "each piece is a stack of its own";
    EXPECT_EQ(pieces.front().uuid, stack.uuid);
  }
}

TEST(DropCounts, AStackBeyondThePieceBoundDropsThePieceBoundOnly) {
  const auto pieces = split_for_items(stack_of(Log, std::numeric_limits<std::uint64_t>::max()));
  ASSERT_EQ(pieces.size(), inventory::kMaxDropPiecesPerStack);
  EXPECT_TRUE(std::all_of(pieces.begin(), pieces.end(), [](const auto& p) { return p.count == kMaxItemCount; }));
}

TEST(DropComponents, AnItemStandsForTheStackItWasMadeFrom) {
  inventory::ItemStack stack = stack_of(Log, 4000000000u);
  stack.lock_hash = "ab12cd34";
  stack.source = "cheat";
  stack.item.durability = 9;
  DropComponent drop;
  fill_drop_component(drop, stack, 42.5);
  EXPECT_EQ(drop.item_type.value, Log);
  EXPECT_EQ(drop.item_count.value, 4000000000u);
  EXPECT_EQ(drop.drop_time, 42.5);
  EXPECT_TRUE(drop.item_type.dirty && drop.item_count.dirty && drop.lock_hash.dirty);

  const inventory::ItemStack back = stack_from_drop(drop, testing::database());
  EXPECT_EQ(back.kind(), Log);
  EXPECT_EQ(back.count, 4000000000u);
  EXPECT_EQ(back.lock_hash, "ab12cd34");
  EXPECT_EQ(back.source, "cheat");
  EXPECT_EQ(back.uuid, stack.uuid);
  EXPECT_EQ(back.item.durability, 9);
  EXPECT_EQ(back.stack_limit(), 20u) << "the record comes from the database";

  // A kind that never wears out keeps -1 through the unsigned field.
  inventory::ItemStack lasting = stack_of(Log, 1);
  fill_drop_component(drop, lasting, 0.0);
  EXPECT_EQ(stack_from_drop(drop, testing::database()).item.durability, -1);
}

TEST(DropComponents, ACrateItemIsStillACrate) {
  // Crates borrow the record of "log"; the stack must not turn into logs.
  inventory::ItemsDatabase db = testing::database();
  DropComponent drop;
  drop.item_type.value = inventory::item::BronzeCrate;
  drop.item_count.value = 1;
  EXPECT_EQ(stack_from_drop(drop, db).kind(), inventory::item::BronzeCrate);
}

TEST(DropRates, ARateLimitedKindWaitsItsIntervalAfterEachDrop) {
  DropRateManager rates;
  EXPECT_TRUE(drop_rate_allows(rates, Log, 0.0)) << "no interval anywhere: every kind may drop";
  record_drop(rates, Log, 5.0);
  EXPECT_TRUE(rates.last_drop_time.empty()) << "drops of kinds without intervals are not remembered";

  rates.interval[Log] = 30.0;
  struct Step {
    double now;
    bool record;  // drop at `now` when allowed
    bool allowed;
  } steps[] = {
      {10.0, false, false}, {30.0, false, false},  {30.5, true, true},   {45.0, false, false},
      {60.5, false, false}, {60.6, true, true},    {61.0, false, false},
  };
  for (const Step& s : steps) {
    EXPECT_EQ(drop_rate_allows(rates, Log, s.now), s.allowed) << s.now;
    if (s.record) record_drop(rates, Log, s.now);
  }
  EXPECT_TRUE(drop_rate_allows(rates, inventory::item::Rock, 0.0)) << "other kinds are not limited";
}

TEST(DropLimitSettings, MissingOrUnusableKeysReadAsZeroAndAreNamed) {
  struct Case {
    const char* settings;
    DropLimits limits;
    std::vector<std::string_view> unusable;
  } cases[] = {
      {R"({"drop": {"soft_limit": 50, "hard_limit": 80, "time_multiplier": 2.5}})", {50, 80, 2.5f}, {}},
      {R"({})", {0, 0, 0.0f}, {"drop.soft_limit", "drop.hard_limit", "drop.time_multiplier"}},
      {R"({"drop": {"soft_limit": -5, "hard_limit": "many", "time_multiplier": 3}})",
       {0, 0, 3.0f},
       {"drop.soft_limit", "drop.hard_limit"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.settings);
    const Config config = Config::from_json_text(c.settings).value();
    const DropLimits limits = read_drop_limits(config);
    EXPECT_EQ(limits.soft_limit, c.limits.soft_limit);
    EXPECT_EQ(limits.hard_limit, c.limits.hard_limit);
    EXPECT_EQ(limits.time_multiplier, c.limits.time_multiplier);
    EXPECT_EQ(unusable_drop_limit_keys(config), c.unusable);
  }
}

}  // namespace drop_rules_cases
}  // namespace velmoran::modules::drop
