/*
 * Turns a count of Unix seconds and a UTC offset into calendar fields by integer arithmetic, and
 * turns such fields into text. local_now takes the clock and the zone's offset from the system and
 * hands both to date_time_from_unix, so the calendar arithmetic has one path. rfc3339_text formats
 * only what check accepts, while describe_date_time takes any field values, so a refused date can
 * still be logged.
 */
#include "utils/date_time.h"

#include <fmt/format.h>

#include <cstdlib>
#include <ctime>

#include "utils/log.h"

namespace velmoran {
namespace {

constexpr std::string_view kLogTarget = "velmoran::utils";

bool is_leap(std::int64_t year) { return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0; }

// The month must be 1..12, because it indexes kDays.
int days_in_month(std::int64_t year, int month) {
  static constexpr int kDays[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  return month == 2 && is_leap(year) ? 29 : kDays[month - 1];
}

// Days since 1970-01-01 to the civil date (proleptic Gregorian calendar).
void civil_from_days(std::int64_t days, std::int64_t& year, int& month, int& day) {
  // Shifts the count to start on a 1 March, which puts the leap day at the end of the counted
  // year. Day 0 becomes 719468, then era 4, doe 135080, yoe 369, doy 306 and mp 10, which is 1
  // January 1970.
  days += 719468;
  // Subtracting 146096 makes the division round down for negative counts: -1 gives era -1 instead
  // of 0, so doe stays within 0..146096.
  const std::int64_t era = (days >= 0 ? days : days - 146096) / 146097;
  const std::int64_t doe = days - era * 146097;
  const std::int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  const std::int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  const std::int64_t mp = (5 * doy + 2) / 153;
  day = static_cast<int>(doy - (153 * mp + 2) / 5 + 1);
  month = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
  // January and February close the March-based year, so they belong to the next civil year.
  year = yoe + era * 400 + (month <= 2 ? 1 : 0);
}

std::string offset_text(std::int32_t offset, bool with_seconds) {
  const char sign = offset < 0 ? '-' : '+';
  // The sign is written apart, so the divisions work on the magnitude: -19800 gives "-05:30".
  const std::int64_t magnitude = std::llabs(static_cast<std::int64_t>(offset));
  if (with_seconds) {
    return fmt::format("{}{:02}:{:02}:{:02}", sign, magnitude / 3600, magnitude / 60 % 60, magnitude % 60);
  }
  return fmt::format("{}{:02}:{:02}", sign, magnitude / 3600, magnitude / 60 % 60);
}

// Returns the reason why the date-time cannot be written, or an empty string when it can.
std::string check(const DateTime& dt) {
  if (dt.year < 0 || dt.year > 9999) return fmt::format("the year {} is outside 0..9999", dt.year);
  // The month is tested first, so days_in_month is never called with an index outside its table.
  if (dt.month < 1 || dt.month > 12 || dt.day < 1 || dt.day > days_in_month(dt.year, dt.month)) {
    return fmt::format("{}-{}-{} is no calendar date", dt.year, dt.month, dt.day);
  }
  if (dt.hour > 23 || dt.minute > 59 || dt.second > 59 || dt.nanosecond > 999'999'999) {
    return "the time of day is out of range";
  }
  if (dt.utc_offset_seconds % 60 != 0) return "the UTC offset has a seconds part";
  if (dt.utc_offset_seconds <= -24 * 3600 || dt.utc_offset_seconds >= 24 * 3600) {
    return "the UTC offset is 24 hours or more";
  }
  return {};
}

}  // namespace

DateTime date_time_from_unix(std::int64_t unix_seconds, std::int32_t utc_offset_seconds) {
  const std::int64_t local = unix_seconds + utc_offset_seconds;
  std::int64_t days = local / 86400;
  std::int64_t rest = local % 86400;
  // Division truncates toward zero, so a time before 1970 borrows a day: -1 becomes day -1 with
  // 86399 seconds, 1969-12-31 23:59:59.
  if (rest < 0) {
    rest += 86400;
    days -= 1;
  }
  std::int64_t year = 0;
  int month = 0;
  int day = 0;
  civil_from_days(days, year, month, day);
  DateTime dt;
  dt.year = static_cast<std::int32_t>(year);
  dt.month = static_cast<std::uint8_t>(month);
  dt.day = static_cast<std::uint8_t>(day);
  dt.hour = static_cast<std::uint8_t>(rest / 3600);
  dt.minute = static_cast<std::uint8_t>(rest / 60 % 60);
  dt.second = static_cast<std::uint8_t>(rest % 60);
  dt.utc_offset_seconds = utc_offset_seconds;
  return dt;
}

DateTime local_now() {
  // One clock reading supplies the seconds, the offset in force at that moment and the
  // nanoseconds, so they cannot disagree.
  timespec now{};
  clock_gettime(CLOCK_REALTIME, &now);
  std::tm parts{};
  localtime_r(&now.tv_sec, &parts);
  DateTime dt = date_time_from_unix(now.tv_sec, static_cast<std::int32_t>(parts.tm_gmtoff));
  dt.nanosecond = static_cast<std::uint32_t>(now.tv_nsec);
  return dt;
}

std::string describe_date_time(const DateTime& dt) {
  return fmt::format("{}-{:02}-{:02} {:02}:{:02}:{:02}.{} {}", dt.year, dt.month, dt.day, dt.hour, dt.minute,
                     dt.second, dt.nanosecond, offset_text(dt.utc_offset_seconds, true));
}

Expected<std::string> rfc3339_text(const DateTime& dt) {
  const std::string error = check(dt);
  if (!error.empty()) {
    VLOG_ERROR(kLogTarget, "Can't format {} as Rfc3339, err: {}", describe_date_time(dt), error);
    return fail(error);
  }
  std::string text = fmt::format("{:04}-{:02}-{:02}T{:02}:{:02}:{:02}", dt.year, dt.month, dt.day, dt.hour,
                                 dt.minute, dt.second);
  text += dt.utc_offset_seconds == 0 ? std::string("Z") : offset_text(dt.utc_offset_seconds, false);
  return text;
}

}  // namespace velmoran
