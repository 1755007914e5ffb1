#include "backend_client/utc_time.h"

#include <chrono>
#include <cstdio>

namespace velmoran::backend {
namespace {

// Days since 1970-01-01 of a proleptic Gregorian date (Howard Hinnant's algorithm).
std::int64_t days_from_civil(std::int64_t y, unsigned m, unsigned d) {
  y -= m <= 2;
  const std::int64_t era = (y >= 0 ? y : y - 399) / 400;
  const unsigned yoe = static_cast<unsigned>(y - era * 400);
  const unsigned doy = (153 * (m > 2 ? m - 3 : m + 9) + 2) / 5 + d - 1;
  const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  return era * 146097 + static_cast<std::int64_t>(doe) - 719468;
}

UtcDate civil_from_days(std::int64_t z) {
  z += 719468;
  const std::int64_t era = (z >= 0 ? z : z - 146096) / 146097;
  const unsigned doe = static_cast<unsigned>(z - era * 146097);
  const unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  const std::int64_t y = static_cast<std::int64_t>(yoe) + era * 400;
  const unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  const unsigned mp = (5 * doy + 2) / 153;
  const unsigned d = doy - (153 * mp + 2) / 5 + 1;
  const unsigned m = mp < 10 ? mp + 3 : mp - 9;
  return {y + (m <= 2), m, d};
}

std::int64_t floor_div(std::int64_t a, std::int64_t b) {
  std::int64_t q = a / b;
  if ((a % b != 0) && ((a < 0) != (b < 0))) --q;
  return q;
}

bool is_leap(std::int64_t y) { return (y % 4 == 0 && y % 100 != 0) || y % 400 == 0; }

unsigned days_in_month(std::int64_t y, unsigned m) {
  static constexpr unsigned kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  return m == 2 && is_leap(y) ? 29 : kDays[m - 1];
}

// Reads exactly `count` decimal digits at `pos`.
bool digits(std::string_view text, std::size_t& pos, std::size_t count, unsigned& out) {
  if (pos + count > text.size()) return false;
  out = 0;
  for (std::size_t i = 0; i < count; ++i) {
    const char c = text[pos + i];
    if (c < '0' || c > '9') return false;
    out = out * 10 + static_cast<unsigned>(c - '0');
  }
  pos += count;
  return true;
}

// 0000-01-01T00:00:00Z and 9999-12-31T23:59:59Z: the instants whose UTC
// text has a four-digit year.
constexpr std::int64_t kFirstWritableSecond = -62'167'219'200;
constexpr std::int64_t kLastWritableSecond = 253'402'300'799;

bool expect(std::string_view text, std::size_t& pos, char c) {
  if (pos >= text.size() || text[pos] != c) return false;
  ++pos;
  return true;
}

}  // namespace

UtcTime utc_now() {
  const auto since_epoch = std::chrono::system_clock::now().time_since_epoch();
  const auto ns = std::chrono::duration_cast<std::chrono::nanoseconds>(since_epoch).count();
  return {floor_div(ns, 1'000'000'000), static_cast<std::uint32_t>(ns - floor_div(ns, 1'000'000'000) * 1'000'000'000)};
}

UtcDate utc_date(const UtcTime& time) { return civil_from_days(floor_div(time.unix_seconds, 86400)); }

UtcTime utc_time_from_civil(std::int64_t year, unsigned month, unsigned day, unsigned hour,
                            unsigned minute, unsigned second, std::uint32_t nanoseconds) {
  return {days_from_civil(year, month, day) * 86400 + hour * 3600 + minute * 60 + second, nanoseconds};
}

std::string format_rfc3339_utc(const UtcTime& time) {
  const std::int64_t days = floor_div(time.unix_seconds, 86400);
  const std::int64_t of_day = time.unix_seconds - days * 86400;
  const UtcDate date = civil_from_days(days);
  char buffer[64];
  int n = std::snprintf(buffer, sizeof buffer, "%04lld-%02u-%02uT%02lld:%02lld:%02lld",
                        static_cast<long long>(date.year), date.month, date.day,
                        static_cast<long long>(of_day / 3600), static_cast<long long>(of_day / 60 % 60),
                        static_cast<long long>(of_day % 60));
  std::string text(buffer, static_cast<std::size_t>(n));
  const std::uint32_t ns = time.nanoseconds;
  if (ns != 0) {
    if (ns % 1'000'000 == 0) {
      n = std::snprintf(buffer, sizeof buffer, ".%03u", ns / 1'000'000);
    } else if (ns % 1'000 == 0) {
      n = std::snprintf(buffer, sizeof buffer, ".%06u", ns / 1'000);
    } else {
      n = std::snprintf(buffer, sizeof buffer, ".%09u", ns);
    }
    text.append(buffer, static_cast<std::size_t>(n));
  }
  text += 'Z';
  return text;
}

Expected<UtcTime> parse_rfc3339(std::string_view text) {
  const auto bad = [&] { return fail("invalid RFC 3339 date-time"); };
  std::size_t pos = 0;
  unsigned year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0;
  if (!digits(text, pos, 4, year) || !expect(text, pos, '-') || !digits(text, pos, 2, month) ||
      !expect(text, pos, '-') || !digits(text, pos, 2, day)) {
    return bad();
  }
  if (pos >= text.size() || (text[pos] != 'T' && text[pos] != 't')) return bad();
  ++pos;
  if (!digits(text, pos, 2, hour) || !expect(text, pos, ':') || !digits(text, pos, 2, minute) ||
      !expect(text, pos, ':') || !digits(text, pos, 2, second)) {
    return bad();
  }
  if (month < 1 || month > 12 || day < 1 || day > days_in_month(year, month) || hour > 23 ||
      minute > 59 || second > 59) {
    return bad();
  }
  std::uint32_t nanoseconds = 0;
  if (pos < text.size() && text[pos] == '.') {
    ++pos;
    std::size_t count = 0;
    while (pos < text.size() && text[pos] >= '0' && text[pos] <= '9') {
      // Digits past the ninth are below a nanosecond and dropped.
      if (count < 9) nanoseconds = nanoseconds * 10 + static_cast<std::uint32_t>(text[pos] - '0');
      ++count;
      ++pos;
    }
    if (count == 0) return bad();
    for (std::size_t i = count; i < 9; ++i) nanoseconds *= 10;
  }
  std::int64_t offset = 0;
  if (pos < text.size() && (text[pos] == 'Z' || text[pos] == 'z')) {
    ++pos;
  } else if (pos < text.size() && (text[pos] == '+' || text[pos] == '-')) {
    const bool negative = text[pos] == '-';
    ++pos;
    unsigned off_hour = 0, off_minute = 0;
    if (!digits(text, pos, 2, off_hour) || !expect(text, pos, ':') || !digits(text, pos, 2, off_minute) ||
        off_hour > 23 || off_minute > 59) {
      return bad();
    }
    offset = static_cast<std::int64_t>(off_hour * 3600 + off_minute * 60) * (negative ? -1 : 1);
  } else {
    return bad();
  }
  if (pos != text.size()) return bad();
  UtcTime time = utc_time_from_civil(year, month, day, hour, minute, second, nanoseconds);
  time.unix_seconds -= offset;
  // An offset can carry a date at either end of the four-digit years past
  // them in UTC, where no record could write it again (the record would then
  // be stored but never read back).
  if (time.unix_seconds < kFirstWritableSecond || time.unix_seconds > kLastWritableSecond) return bad();
  return time;
}

}  // namespace velmoran::backend
