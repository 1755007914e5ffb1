/*
 * Exercises the buff functions on a bare BuffComponent, with no world around it. add_buff and
 * tick_buffs change the buffs map, and three replicated lists follow from it: kinds, remaining
 * seconds and total seconds, matched by position. The tests compare both the lists and their dirty
 * flags, because a needless or a forgotten flag would not show in the values. clear_flags runs
 * between steps so that a raised flag belongs to the call just made.
 */
#include "modules/buff/components.h"

#include <gtest/gtest.h>

#include <limits>
#include <vector>

namespace velmoran::modules::buff {
namespace buff_cases {

// Lowers only the dirty flags; the values and is_setted stay, so list contents can still be
// compared across the next call.
void clear_flags(BuffComponent& c) {
  c.replicated_buffs.dirty = false;
  c.replicated_timeouts.dirty = false;
  c.replicated_max_timeouts.dirty = false;
}

TEST(AddBuff, AShorterBuffNeverShortensARunningOne) {
  BuffComponent c;
  add_buff(c, BuffKind::Speed, 10.0);
  add_buff(c, BuffKind::Speed, 4.0);
  ASSERT_EQ(c.buffs.size(), 1u);
  EXPECT_DOUBLE_EQ(c.buffs.at(BuffKind::Speed).total, 10.0);
  EXPECT_DOUBLE_EQ(c.buffs.at(BuffKind::Speed).remaining, 10.0);

  // Remaining and total each take the larger value on their own.
  c.buffs.at(BuffKind::Speed).remaining = 2.0;
  // Remaining becomes max(2, 4) = 4 and total stays max(10, 4) = 10.
  add_buff(c, BuffKind::Speed, 4.0);
  EXPECT_DOUBLE_EQ(c.buffs.at(BuffKind::Speed).total, 10.0);
  EXPECT_DOUBLE_EQ(c.buffs.at(BuffKind::Speed).remaining, 4.0);
  EXPECT_TRUE(has_buff(c, BuffKind::Speed));
  EXPECT_FALSE(has_buff(c, BuffKind::Drunk));
}

TEST(AddBuff, RebuildsTheReplicatedListsInKindOrderWithSecondsRoundedUp) {
  BuffComponent c;
  // Added as NoDamage, Fire, Drunk but listed by kind. 2.5 rounds up to 3, 1e12 is held at the
  // largest int32 and NaN counts as 0.
  add_buff(c, BuffKind::NoDamage, 2.5);
  add_buff(c, BuffKind::Fire, 1e12);
  add_buff(c, BuffKind::Drunk, std::numeric_limits<double>::quiet_NaN());
  EXPECT_EQ(c.replicated_buffs.value, (std::vector<BuffKind>{BuffKind::Fire, BuffKind::Drunk, BuffKind::NoDamage}));
  EXPECT_EQ(c.replicated_timeouts.value, (std::vector<std::int32_t>{std::numeric_limits<std::int32_t>::max(), 0, 3}));
  // Nothing has ticked yet, so remaining equals total for each buff.
  EXPECT_EQ(c.replicated_max_timeouts.value, c.replicated_timeouts.value);
  EXPECT_TRUE(c.replicated_buffs.is_setted && c.replicated_buffs.dirty);
  EXPECT_TRUE(c.replicated_timeouts.dirty && c.replicated_max_timeouts.dirty);
}

TEST(BuffKindNames, ParseExactNamesOnly) {
  for (std::size_t i = 0; i < kBuffKindCount; ++i) {
    const auto kind = parse_buff_kind(kBuffKindNames[i]);
    ASSERT_TRUE(kind) << kBuffKindNames[i];
    // A kind's number is its index in the names table; reordering only one of the two breaks this.
    EXPECT_EQ(static_cast<std::size_t>(*kind), i);
  }
  EXPECT_EQ(*parse_buff_kind("strongslowdown"), BuffKind::StrongSlowdown);
  for (const char* text : {"Speed", "speed ", " speed", "", "regen", "strong_slowdown"}) {
    const auto kind = parse_buff_kind(text);
    ASSERT_FALSE(kind) << '"' << text << '"';
    EXPECT_EQ(kind.error(), "no match");
  }
}

TEST(AddBuff, AKindOutsideTheTableChangesNothing) {
  BuffComponent c;
  // The first number past the table, then one far beyond it.
  add_buff(c, static_cast<BuffKind>(kBuffKindCount), 5.0);
  add_buff(c, static_cast<BuffKind>(200), 5.0);
  EXPECT_TRUE(c.buffs.empty());
  EXPECT_FALSE(has_buff(c, static_cast<BuffKind>(200)));
  EXPECT_FALSE(c.replicated_buffs.dirty);
}

// The remaining-seconds list after each step of `step` seconds, until the buff is gone.
std::vector<std::vector<std::int32_t>> countdown_lists(double seconds, double step) {
  BuffComponent c;
  add_buff(c, BuffKind::Speed, seconds);
  std::vector<std::vector<std::int32_t>> shown{c.replicated_timeouts.value};
  // The cap of 100 steps ends the loop even if the buff never runs out; the comparison then fails
  // instead of the test hanging.
  for (int i = 0; i < 100 && has_buff(c, BuffKind::Speed); ++i) {
    tick_buffs(c, step);
    shown.push_back(c.replicated_timeouts.value);
  }
  return shown;
}

TEST(TickBuffs, BuffsRunDownInStepsAndGoAtZero) {
  using Lists = std::vector<std::vector<std::int32_t>>;
  // 2.5 s at steps of 1 s: 3, 2, 1 (0.5 left), gone at the third step.
  EXPECT_EQ(countdown_lists(2.5, 1.0), (Lists{{3}, {2}, {1}, {}}));
  // Exactly reaching 0 removes it.
  EXPECT_EQ(countdown_lists(2.0, 1.0), (Lists{{2}, {1}, {}}));
  // A 0-second buff stays until the next step.
  EXPECT_EQ(countdown_lists(0.0, 1.0), (Lists{{0}, {}}));
  // No number: lasts until the next step instead of for ever.
  EXPECT_EQ(countdown_lists(std::numeric_limits<double>::quiet_NaN(), 1.0), (Lists{{0}, {}}));
}

TEST(TickBuffs, ExpiryRebuildsAllListsAndKeepsTheOthers) {
  BuffComponent c;
  add_buff(c, BuffKind::Speed, 10.0);
  add_buff(c, BuffKind::Bleed, 1.0);
  // add_buff raised the flags; with them lowered, the checks below speak for the tick alone.
  clear_flags(c);

  tick_buffs(c, 1.0);
  EXPECT_FALSE(has_buff(c, BuffKind::Bleed));
  ASSERT_TRUE(has_buff(c, BuffKind::Speed));
  EXPECT_DOUBLE_EQ(c.buffs.find(BuffKind::Speed)->remaining, 9.0);
  EXPECT_DOUBLE_EQ(c.buffs.find(BuffKind::Speed)->total, 10.0);
  EXPECT_EQ(c.replicated_buffs.value, std::vector<BuffKind>{BuffKind::Speed});
  EXPECT_EQ(c.replicated_timeouts.value, std::vector<std::int32_t>{9});
  EXPECT_EQ(c.replicated_max_timeouts.value, std::vector<std::int32_t>{10});
  EXPECT_TRUE(c.replicated_buffs.dirty && c.replicated_timeouts.dirty && c.replicated_max_timeouts.dirty);

  // Without an expiry only the remaining seconds are rebuilt.
  clear_flags(c);
  tick_buffs(c, 1.0);
  EXPECT_EQ(c.replicated_timeouts.value, std::vector<std::int32_t>{8});
  EXPECT_TRUE(c.replicated_timeouts.dirty);
  EXPECT_FALSE(c.replicated_buffs.dirty || c.replicated_max_timeouts.dirty);

  // A step within the same whole second has nothing new to send.
  clear_flags(c);
  // 8 - 0.25 = 7.75 still rounds up to 8, so the list is unchanged and must stay unflagged.
  tick_buffs(c, 0.25);
  EXPECT_EQ(c.replicated_timeouts.value, std::vector<std::int32_t>{8});
  EXPECT_FALSE(c.replicated_timeouts.dirty);
}

TEST(TickBuffs, AnEntityWithoutBuffsKeepsItsLists) {
  BuffComponent c;
  c.replicated_timeouts.value = {7};  // whatever was there stays
  // With no buffs the tick must not rebuild: that would replace the 7 with an empty list.
  tick_buffs(c, 1.0);
  EXPECT_EQ(c.replicated_timeouts.value, std::vector<std::int32_t>{7});
  EXPECT_FALSE(c.replicated_timeouts.dirty || c.replicated_buffs.is_setted);
}

}  // namespace buff_cases
}  // namespace velmoran::modules::buff
