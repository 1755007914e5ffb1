#include "modules/buff/components.h"

#include <gtest/gtest.h>

#include <limits>
#include <vector>

namespace velmoran::modules::buff {
namespace {

TEST(AddBuff, AShorterBuffNeverShortensARunningOne) {
  BuffComponent c;
  add_buff(c, BuffKind::Speed, 10.0);
  add_buff(c, BuffKind::Speed, 4.0);
  ASSERT_EQ(c.buffs.size(), 1u);
  EXPECT_DOUBLE_EQ(c.buffs.at(BuffKind::Speed).total, 10.0);
  EXPECT_DOUBLE_EQ(c.buffs.at(BuffKind::Speed).remaining, 10.0);

  // Remaining and total each take the larger value on their own.
  c.buffs.at(BuffKind::Speed).remaining = 2.0;
  add_buff(c, BuffKind::Speed, 4.0);
  EXPECT_DOUBLE_EQ(c.buffs.at(BuffKind::Speed).total, 10.0);
  EXPECT_DOUBLE_EQ(c.buffs.at(BuffKind::Speed).remaining, 4.0);
  EXPECT_TRUE(has_buff(c, BuffKind::Speed));
  EXPECT_FALSE(has_buff(c, BuffKind::Drunk));
}

TEST(AddBuff, RebuildsTheReplicatedListsInKindOrderWithSecondsRoundedUp) {
  BuffComponent c;
  add_buff(c, BuffKind::NoDamage, 2.5);
  add_buff(c, BuffKind::Fire, 1e12);
  add_buff(c, BuffKind::Drunk, std::numeric_limits<double>::quiet_NaN());
  EXPECT_EQ(c.replicated_buffs.value, (std::vector<BuffKind>{BuffKind::Fire, BuffKind::Drunk, BuffKind::NoDamage}));
  EXPECT_EQ(c.replicated_timeouts.value, (std::vector<std::int32_t>{std::numeric_limits<std::int32_t>::max(), 0, 3}));
  EXPECT_EQ(c.replicated_max_timeouts.value, c.replicated_timeouts.value);
  EXPECT_TRUE(c.replicated_buffs.is_setted && c.replicated_buffs.dirty);
  EXPECT_TRUE(c.replicated_timeouts.dirty && c.replicated_max_timeouts.dirty);
}

}  // namespace
}  // namespace velmoran::modules::buff
