#include "utils/date_time.h"

#include <gtest/gtest.h>
#include <spdlog/sinks/ostream_sink.h>

#include <memory>
#include <sstream>

#include "utils/logging_setup.h"

namespace velmoran {
namespace date_time_cases {

DateTime at(std::int32_t year, int month, int day, int hour, int minute, int second, std::int32_t offset = 0) {
  DateTime dt;
  dt.year = year;
  dt.month = static_cast<std::uint8_t>(month);
  dt.day = static_cast<std::uint8_t>(day);
  dt.hour = static_cast<std::uint8_t>(hour);
  dt.minute = static_cast<std::uint8_t>(minute);
  dt.second = static_cast<std::uint8_t>(second);
  dt.utc_offset_seconds = offset;
  return dt;
}

TEST(Rfc3339Text, WritesWholeSecondsAndTheOffset) {
  struct Case {
    DateTime dt;
    const char* expected;
  };
  DateTime with_fraction = at(2024, 5, 1, 12, 0, 0);
  with_fraction.nanosecond = 999'999'999;
  const Case cases[] = {
      {at(2024, 5, 1, 12, 0, 0), "2024-05-01T12:00:00Z"},
      {at(2024, 5, 1, 12, 0, 0, 3 * 3600), "2024-05-01T12:00:00+03:00"},
      {at(2024, 5, 1, 12, 0, 0, -(5 * 3600 + 30 * 60)), "2024-05-01T12:00:00-05:30"},
      {at(2024, 5, 1, 12, 0, 0, -30 * 60), "2024-05-01T12:00:00-00:30"},
      {with_fraction, "2024-05-01T12:00:00Z"},
      {at(0, 1, 1, 0, 0, 0), "0000-01-01T00:00:00Z"},
      {at(9999, 12, 31, 23, 59, 59), "9999-12-31T23:59:59Z"},
      {at(2024, 2, 29, 7, 8, 9), "2024-02-29T07:08:09Z"},
  };
  for (const Case& c : cases) {
    const Expected<std::string> text = rfc3339_text(c.dt);
    ASSERT_TRUE(text.has_value()) << c.expected << ": " << text.error();
    EXPECT_EQ(*text, c.expected);
  }
}

TEST(Rfc3339Text, UnwritableDateTimesFail) {
  const DateTime cases[] = {
      at(10000, 1, 1, 0, 0, 0),
      at(-1, 12, 31, 0, 0, 0),
      at(2024, 5, 1, 12, 0, 0, 3 * 3600 + 1),  // offset with a seconds part
      at(2024, 5, 1, 12, 0, 0, 24 * 3600),
      at(2023, 2, 29, 0, 0, 0),
      at(2024, 13, 1, 0, 0, 0),
      at(2024, 1, 1, 24, 0, 0),
  };
  for (const DateTime& dt : cases) {
    const Expected<std::string> text = rfc3339_text(dt);
    EXPECT_FALSE(text.has_value()) << describe_date_time(dt) << " gave " << (text ? *text : "");
  }
}

TEST(Rfc3339Text, FailureIsLoggedAtErrorLevel) {
  std::ostringstream lines;
  auto sink = std::make_shared<spdlog::sinks::ostream_sink_mt>(lines);
  sink->set_pattern("%l|%n|%v");
  auto logger = std::make_shared<log::ActiveLogger>();
  logger->sinks.push_back(sink);
  logger->root_level = log::Level::trace;
  log::install_logger(logger);
  DateTime dt = at(10000, 1, 2, 3, 4, 5, 3600);
  EXPECT_FALSE(rfc3339_text(dt).has_value());
  log::uninstall_logger();
  EXPECT_EQ(lines.str().rfind("error|velmoran::utils|Can't format " + describe_date_time(dt) + " as Rfc3339, err: ", 0),
            0u)
      << lines.str();
}

TEST(DateTimeFromUnix, CivilCalendar) {
  struct Case {
    std::int64_t unix_seconds;
    std::int32_t offset;
    const char* expected;
  };
  const Case cases[] = {
      {0, 0, "1970-01-01T00:00:00Z"},
      {-1, 0, "1969-12-31T23:59:59Z"},
      {1714564800, 0, "2024-05-01T12:00:00Z"},
      {1714564800, 3 * 3600, "2024-05-01T15:00:00+03:00"},
      {1714564800, -13 * 3600, "2024-04-30T23:00:00-13:00"},
      {951782400, 0, "2000-02-29T00:00:00Z"},
      {253402300799, 0, "9999-12-31T23:59:59Z"},
  };
  for (const Case& c : cases) {
    const Expected<std::string> text = rfc3339_text(date_time_from_unix(c.unix_seconds, c.offset));
    ASSERT_TRUE(text.has_value()) << c.expected;
    EXPECT_EQ(*text, c.expected);
  }
}

TEST(LocalNow, IsWritable) {
  EXPECT_TRUE(rfc3339_text(local_now()).has_value());
}

}  // namespace date_time_cases
}  // namespace velmoran
