// A player's statistics: recording by event word, lookup, adding, and the
// text form written and read strictly.
#include <gtest/gtest.h>

#include <string>

#include "modules/stats/components.h"

namespace velmoran::modules::stats {
namespace statistics_cases {

constexpr const char* kEmptyText =
    R"({"kill":{},"build":{},"gather":{},"death":{},"suicide":0,"craft":{},"days_survived":0,"shop":{}})";

TEST(Statistics, RecordingCountsOrAddsByKind) {
  StatisticsData data;
  for (int i = 0; i < 3; ++i) record_statistic(data, 1, statistic_event(StatisticKind::Kill, 5, 99));
  record_statistic(data, 1, statistic_event(StatisticKind::Gather, 12, 10));
  record_statistic(data, 1, statistic_event(StatisticKind::Gather, 12, 30));
  record_statistic(data, 1, statistic_event(StatisticKind::Suicide));
  record_statistic(data, 1, statistic_event(StatisticKind::DaysSurvived, 0, 4));
  record_statistic(data, 1, statistic_event(StatisticKind::Craft, 40, 7));
  record_statistic(data, 1, statistic_event(StatisticKind::Build, 30, 7));
  record_statistic(data, 1, statistic_event(StatisticKind::Death, 3, 7));
  record_statistic(data, 2, statistic_event(StatisticKind::Shop, 7, 50));
  EXPECT_EQ(write_user_statistics(find_statistics(data, 1)),
            R"({"kill":{"5":3},"build":{"30":1},"gather":{"12":40},"death":{"3":1},"suicide":1,"craft":{"40":7},)"
            R"("days_survived":4,"shop":{}})");
  EXPECT_EQ(find_statistics(data, 2).shop.at(7), 1u);
  EXPECT_EQ(write_user_statistics(find_statistics(data, 9)), kEmptyText);
}

// A count at the largest value stays there, whether it grows by recording or
// by adding a life's record to the lifetime totals.
TEST(Statistics, CountsStopAtTheLargestValueInsteadOfWrapping) {
  StatisticsData data;
  UserStatisticsData& record = find_statistics(data, 9);
  record.kill[3] = 4294967295u;
  record.gather[12] = 4294967290u;
  record.suicide = 4294967295u;
  record_statistic(data, 9, statistic_event(StatisticKind::Kill, 3));
  record_statistic(data, 9, statistic_event(StatisticKind::Gather, 12, 100));
  record_statistic(data, 9, statistic_event(StatisticKind::Suicide));
  EXPECT_EQ(record.kill.at(3), 4294967295u);
  EXPECT_EQ(record.gather.at(12), 4294967295u);
  EXPECT_EQ(record.suicide, 4294967295u);

  UserStatisticsData totals;
  totals.shop[1] = 4294967000u;
  totals.days_survived = 4294967000u;
  UserStatisticsData life;
  life.shop[1] = 1000;
  life.days_survived = 1000;
  add_user_statistics(totals, life);
  EXPECT_EQ(totals.shop.at(1), 4294967295u);
  EXPECT_EQ(totals.days_survived, 4294967295u);
}

TEST(Statistics, AddingSumsEveryCountAndLeavesTheSourceAlone) {
  UserStatisticsData target;
  target.kill = {{3, 2}, {4, 1}};
  target.days_survived = 1;
  UserStatisticsData source;
  source.kill = {{3, 1}};
  source.build = {{30, 2}};
  source.gather = {{12, 5}};
  source.death = {{17, 1}};
  source.suicide = 2;
  source.craft = {{40, 3}};
  source.days_survived = 2;
  source.shop = {{7, 1}};
  const UserStatisticsData copy = source;
  add_user_statistics(target, source);
  EXPECT_EQ(source, copy);
  EXPECT_EQ(target.kill, (StatisticCounts{{3, 3}, {4, 1}}));
  EXPECT_EQ(target.build, source.build);
  EXPECT_EQ(target.gather, source.gather);
  EXPECT_EQ(target.death, source.death);
  EXPECT_EQ(target.suicide, 2u);
  EXPECT_EQ(target.craft, source.craft);
  EXPECT_EQ(target.days_survived, 3u);
  EXPECT_EQ(target.shop, source.shop);

  UserStatisticsData doubled = source;
  add_user_statistics(doubled, source);
  EXPECT_EQ(doubled.craft.at(40), 6u);
  const UserStatisticsData before = doubled;
  add_user_statistics(doubled, UserStatisticsData{});
  EXPECT_EQ(doubled, before);
}

TEST(Statistics, WrittenRecordsReadBackAsTheSame) {
  UserStatisticsData record;
  record.kill = {{3, 2}, {8, 1}};
  record.death = {{17, 1}};
  record.days_survived = 2;
  record.shop = {{4294967295u, 4294967295u}};
  const auto read = read_user_statistics(write_user_statistics(record));
  ASSERT_TRUE(read) << read.error();
  EXPECT_EQ(*read, record);
}

TEST(Statistics, TheTextIsReadStrictly) {
  struct Case {
    const char* what;
    std::string text;
    bool reads;
    UserStatisticsData expected = {};
  };
  UserStatisticsData one_kill;
  one_kill.kill = {{5, 1}};
  UserStatisticsData from_array;
  from_array.kill = {{5, 1}};
  from_array.suicide = 2;
  from_array.craft = {{6, 3}};
  UserStatisticsData all_eight;
  all_eight.suicide = 1;
  all_eight.days_survived = 9;
  all_eight.shop = {{2, 4}};
  UserStatisticsData replaced;
  replaced.gather = {{12, 7}};
  const Case cases[] = {
      {"empty object", "{}", true},
      {"empty array", "[]", true},
      {"written empty record", kEmptyText, true},
      {"whitespace around", " \t\r\n{\"kill\":{\"5\":1}} \n", true, one_kill},
      {"unknown member with nested values", R"({"kill":{"5":1},"foo":[1,{"a":[[]]},"x",null,-3.5]})", true, one_kill},
      {"array, trailing values left out", R"([{"5":1},{},{},{},2,{"6":3}])", true, from_array},
      {"array of all eight", R"([{},{},{},{},1,{},9,{"2":4}])", true, all_eight},
      {"a later code replaces the earlier one", R"({"gather":{"12":3,"12":7}})", true, replaced},
      {"duplicate suicide", R"({"suicide":1,"suicide":2})", false},
      {"duplicate map member", R"({"kill":{},"kill":{}})", false},
      {"negative map key", R"({"kill":{"-5":1}})", false},
      {"signed map key", R"({"kill":{"+5":1}})", false},
      {"map key not a number", R"({"kill":{"five":1}})", false},
      {"empty map key", R"({"kill":{"":1}})", false},
      {"map key beyond 32 bits", R"({"kill":{"4294967296":1}})", false},
      {"negative suicide", R"({"suicide":-5})", false},
      {"negative count", R"({"death":{"3":-1}})", false},
      {"count beyond 32 bits", R"({"craft":{"3":4294967296}})", false},
      {"fractional count", R"({"days_survived":1.5})", false},
      {"count as text", R"({"suicide":"1"})", false},
      {"map as array", R"({"shop":[1]})", false},
      {"array of nine values", R"([{},{},{},{},0,{},0,{},0])", false},
      {"array with a wrong type", R"([{},{},{},{},{}])", false},
      {"a number", "5", false},
      {"a string", R"("stat")", false},
      {"null", "null", false},
      {"empty text", "", false},
      {"text after the record", R"({} x)", false},
      {"two records", R"({}{})", false},
      {"cut short", R"({"kill":{"5":1})", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const auto read = read_user_statistics(c.text);
    ASSERT_EQ(read.has_value(), c.reads) << (read ? std::string("read") : read.error());
    if (c.reads) { EXPECT_EQ(*read, c.expected); }
  }
}

TEST(Statistics, FieldNamesMapToTheirPositions) {
  const char* names[] = {"kill", "build", "gather", "death", "suicide", "craft", "days_survived", "shop"};
  for (std::uint8_t i = 0; i < 8; ++i) EXPECT_EQ(visit_statistics_field(names[i]), i) << names[i];
  EXPECT_EQ(visit_statistics_field("foo"), kStatisticsFieldIgnored);
  EXPECT_EQ(visit_statistics_field("Kill"), kStatisticsFieldIgnored);
}

}  // namespace statistics_cases
}  // namespace velmoran::modules::stats
