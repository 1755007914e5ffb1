// The middle line of an invasion notice is there whenever something was
// destroyed, also when nothing else was hit.
#include "modules/damage/systems/invasion_alert.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace velmoran::modules::damage {
namespace {

TEST(InvasionNoticeLines, DestroyedAloneStillCountsTheOthersAttacked) {
  WardenReport report;
  const ecs::Entity wall{100, 1};
  report.entries[wall] =
      HealthWardenEntry{.entity = wall, .health_lost = 30.0f, .health_after = 0.0f, .max_health = 30.0f};
  const protos::NotifyGeneric notice = invasion_notice(report);
  EXPECT_EQ(notice.color, kAlertRed);
  EXPECT_EQ(notice.keys, (std::vector<std::string>{"notify.invasion_alert.destroyed",
                                                   "notify.invasion_alert.also_attacked",
                                                   "notify.invasion_alert.total_damage"}));
  EXPECT_EQ(notice.values, (std::vector<std::string>{"1", "0", "30"}));
}

}  // namespace
}  // namespace velmoran::modules::damage
