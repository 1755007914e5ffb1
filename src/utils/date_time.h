#pragma once
// Calendar date-times and their RFC 3339 text, used in log file names, report
// time stamps and the chat log.
#include <cstdint>
#include <string>

#include "utils/expected.h"

namespace velmoran {

// A calendar date, a time of day and an offset from UTC.
struct DateTime {
  std::int32_t year = 1970;
  std::uint8_t month = 1;  // 1..12
  std::uint8_t day = 1;    // 1..31
  std::uint8_t hour = 0;
  std::uint8_t minute = 0;
  std::uint8_t second = 0;
  std::uint32_t nanosecond = 0;       // kept, never written by rfc3339_text
  std::int32_t utc_offset_seconds = 0;  // east of UTC is positive
};

// The date-time at `unix_seconds` seen at the given offset from UTC.
DateTime date_time_from_unix(std::int64_t unix_seconds, std::int32_t utc_offset_seconds = 0);

// The present wall-clock date-time in the local time zone.
DateTime local_now();

// A readable form for log lines: "2024-05-01 12:00:00.0 +03:00:00".
std::string describe_date_time(const DateTime& date_time);

// "YYYY-MM-DDThh:mm:ss" then "Z" for a zero offset, else "+hh:mm" / "-hh:mm".
// Fractions of a second are never written. A year outside 0..9999, an offset
// with a seconds part or an impossible date or time cannot be written: the
// failure is logged (target velmoran::utils) and returned.
Expected<std::string> rfc3339_text(const DateTime& date_time);

}  // namespace velmoran
