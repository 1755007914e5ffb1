#pragma once
// Instants in UTC with nanosecond precision and their RFC 3339 text, as the
// backend's account records carry them.
#include <compare>
#include <cstdint>
#include <string>
#include <string_view>

#include "utils/expected.h"

namespace velmoran::backend {

struct UtcTime {
  std::int64_t unix_seconds = 0;
  std::uint32_t nanoseconds = 0;  // 0..999'999'999

  auto operator<=>(const UtcTime&) const = default;
};

// The present instant from the system clock.
UtcTime utc_now();

// The calendar day of an instant in UTC.
struct UtcDate {
  std::int64_t year;
  unsigned month;  // 1..12
  unsigned day;    // 1..31
};
UtcDate utc_date(const UtcTime& time);

// A UTC instant from a calendar date and time of day (no range checks beyond the types).
UtcTime utc_time_from_civil(std::int64_t year, unsigned month, unsigned day, unsigned hour,
                            unsigned minute, unsigned second, std::uint32_t nanoseconds = 0);

// "YYYY-MM-DDThh:mm:ss[.fff|.ffffff|.fffffffff]Z": the fraction only when not
// zero, with as few of 3, 6 or 9 digits as keep it exact.
std::string format_rfc3339_utc(const UtcTime& time);

// An RFC 3339 date-time with any offset ("Z" or "+hh:mm" / "-hh:mm"),
// converted to UTC. Fractions of up to nine digits are kept exactly. A time
// whose UTC date falls outside the years 0000-9999 (through its offset) is
// refused: format_rfc3339_utc could not write it.
Expected<UtcTime> parse_rfc3339(std::string_view text);

}  // namespace velmoran::backend
