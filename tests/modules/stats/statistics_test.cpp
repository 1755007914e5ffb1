// A life's statistics: recording by event word, lookup and the text form.
#include <gtest/gtest.h>

#include "modules/stats/components.h"

namespace velmoran::modules::stats {
namespace statistics_cases {

TEST(Statistics, RecordingCountsOrAddsByKind) {
  StatisticsData data;
  for (int i = 0; i < 3; ++i) record_statistic(data, 1, statistic_event(StatisticKind::Kill, 5, 99));
  record_statistic(data, 1, statistic_event(StatisticKind::Gather, 12, 10));
  record_statistic(data, 1, statistic_event(StatisticKind::Gather, 12, 30));
  record_statistic(data, 1, statistic_event(StatisticKind::Suicide));
  record_statistic(data, 1, statistic_event(StatisticKind::DaysSurvived, 0, 4));
  record_statistic(data, 2, statistic_event(StatisticKind::Shop, 7));
  EXPECT_EQ(serialize_user_statistics(find_statistics(data, 1)),
            R"({"kill":{"5":3},"build":{},"gather":{"12":40},"death":{},"suicide":1,"craft":{},"days_survived":4,"shop":{}})");
  EXPECT_EQ(find_statistics(data, 2).shop.at(7), 1u);
}

TEST(Statistics, UnknownIdGivesTheEmptyRecordAndCountsWrap) {
  StatisticsData data;
  EXPECT_EQ(serialize_user_statistics(find_statistics(data, 9)),
            R"({"kill":{},"build":{},"gather":{},"death":{},"suicide":0,"craft":{},"days_survived":0,"shop":{}})");
  find_statistics(data, 9).kill[3] = 4294967295u;
  record_statistic(data, 9, statistic_event(StatisticKind::Kill, 3));
  EXPECT_EQ(find_statistics(data, 9).kill.at(3), 0u);
}

}  // namespace statistics_cases
}  // namespace velmoran::modules::stats
