// The address filter: counting, banning, active limits, proxy lists, lazy
// maintenance and the bound of its address table.
#include "modules/network/ip_filter/ip_filter.h"

#include <gtest/gtest.h>

#include <array>
#include <limits>
#include <string>
#include <thread>
#include <vector>

#include "core/gameworld/log_capture.h"

namespace velmoran::modules::network {
namespace ip_filter_cases {

using SteadyClock = std::chrono::steady_clock;

// The text must parse, since there is no fallback for a malformed literal. The same holds for
// `net` below.
IpAddress ip(const char* text) { return parse_ip_address(text).value(); }
IpNetwork net(const char* text) { return parse_ip_network(text).value(); }

using Result = Expected<IpFilterGuard, IpFilterRefusal>;

// Turns a result into a comparable value, where nullopt means admitted. It takes a reference, so
// the guard stays in the caller's result and the connection still counts as open.
std::optional<IpFilterRefusal> refusal_of(const Result& result) {
  if (result) return std::nullopt;
  return result.error();
}

std::size_t count_of(const std::string& text, const std::string& piece) {
  std::size_t n = 0;
  for (auto at = text.find(piece); at != std::string::npos; at = text.find(piece, at + 1)) ++n;
  return n;
}

// Drives filters with a clock that tests move by hand, so periods pass without waiting and the
// expected counts are exact.
class IpFilterTest : public ::testing::Test {
 protected:
  std::shared_ptr<IpFilter> make(IpFilterConfig config = {}, std::size_t max_entries = kIpFilterMaxEntries) {
    // The clock callback captures the fixture and reads `now_` on each call, so a filter sees
    // later advances but must not be used after the fixture is gone.
    return create_ip_filter(std::move(config), [this] { return now_; }, max_entries);
  }
  void advance(double seconds) {
    // Rounds to the nearest clock tick. Truncating a value such as 0.1 could land one tick short
    // of a period's end and lose a whole discharge. Negative seconds move the clock back.
    now_ += std::chrono::round<SteadyClock::duration>(std::chrono::duration<double>(seconds));
  }
  // One attempt whose connection, if admitted, closes at once.
  static std::optional<IpFilterRefusal> attempt(const std::shared_ptr<IpFilter>& filter, const IpAddress& peer,
                                                const std::optional<IpAddress>& forwarded = std::nullopt) {
    // The result is a temporary, so its guard is destroyed in this statement and the active count
    // drops again. The recent count keeps the attempt.
    return refusal_of(check_ip_filter(filter, peer, forwarded));
  }
  // Returns 0 for an address without an entry too, so a 0 does not tell a discharged entry from a
  // dropped one. Tests that care look at the entry itself.
  static std::int32_t recent(const std::shared_ptr<IpFilter>& filter, const IpAddress& address) {
    const auto entry = ip_filter_entry(*filter, address);
    return entry ? entry->recent : 0;
  }

  // Starts far enough from zero that a test can step the clock back without reaching a negative
  // time.
  SteadyClock::time_point now_{std::chrono::hours(100)};
  const IpAddress a_ = ip("203.0.113.7");
  const IpAddress b_ = ip("2001:db8::42");
  const IpAddress c_ = ip("198.51.100.1");
};

TEST(IpFilterRefusals, NamesAndTexts) {
  EXPECT_EQ(ip_filter_refusal_name(IpFilterRefusal::RecentConnectionsBanned), "RecentConnectionsBanned");
  EXPECT_EQ(ip_filter_refusal_name(IpFilterRefusal::ActiveConnectionsPerAddrLimit), "ActiveConnectionsPerAddrLimit");
  EXPECT_EQ(ip_filter_refusal_name(IpFilterRefusal::NoForwardedAddr), "NoForwardedAddr");
  EXPECT_EQ(ip_filter_refusal_text(IpFilterRefusal::RecentConnectionsBanned),
            "[BANNED] Too many recent connection from same address");
  EXPECT_EQ(ip_filter_refusal_text(IpFilterRefusal::ActiveConnectionsPerAddrLimit),
            "Too many active connections from same address");
  EXPECT_EQ(ip_filter_refusal_text(IpFilterRefusal::NoForwardedAddr), "Connection comes from reverse proxy, but ");
  EXPECT_EQ(ip_filter_refusal_text(IpFilterRefusal::NoForwardedAddr).size(), 41u);
}

// Walks one address through the default limits of 5 open and 50 recent connections. Attempts 1 to
// 5 are admitted, 6 to 50 are refused for open connections, and the 51st bans.
TEST_F(IpFilterTest, FiftyAttemptsCountThe51stBansOnceThe52ndIsNotCounted) {
  velmoran::testing::LogCapture log;
  const auto filter = make();
  std::vector<IpFilterGuard> open;
  for (int i = 1; i <= 50; ++i) {
    Result result = check_ip_filter(filter, a_, std::nullopt);
    if (i <= 5) {
      ASSERT_TRUE(result.has_value()) << i;
      // Keeping the guard is what keeps the connection open; without it the active limit would not
      // be reached.
      open.push_back(std::move(result).value());
    } else {
      ASSERT_EQ(refusal_of(result), IpFilterRefusal::ActiveConnectionsPerAddrLimit) << i;
    }
  }
  // All 50 attempts count, including the 45 that were refused. A count of exactly 50 is still
  // within the limit.
  EXPECT_EQ(recent(filter, a_), 50);
  EXPECT_EQ(count_of(log.text(), "IP banned"), 0u);

  // Five connections are still open here, so both refusals would apply. The ban has to be the one
  // reported.
  EXPECT_EQ(attempt(filter, a_), IpFilterRefusal::RecentConnectionsBanned);
  EXPECT_EQ(recent(filter, a_), 51);
  EXPECT_TRUE(ip_filter_entry(*filter, a_)->banned);
  EXPECT_EQ(count_of(log.text(), "warning|velmoran::modules::network::ip_filter|IP banned: 203.0.113.7\n"), 1u);

  // For a banned address an attempt changes nothing: the count stays at 51 and no second line is
  // logged.
  EXPECT_EQ(attempt(filter, a_), IpFilterRefusal::RecentConnectionsBanned);
  EXPECT_EQ(recent(filter, a_), 51);
  EXPECT_EQ(count_of(log.text(), "IP banned"), 1u);
  // Others are not affected; the open connections close normally.
  EXPECT_EQ(attempt(filter, b_), std::nullopt);
  open.clear();
  // Releases still reach a banned entry, so its active count falls from 5 to 0.
  EXPECT_EQ(ip_filter_entry(*filter, a_)->active, 0u);
}

// The new count is the old one minus 5 for each whole period, by default one second long, kept
// between 0 and the 32-bit maximum. 120 attempts and 10 s give 120 - 50 = 70; 9.999 s holds nine
// whole periods and gives 75.
TEST_F(IpFilterTest, WholePeriodsDischargeRecentCounts) {
  struct Case {
    const char* name;
    IpFilterConfig config;
    int attempts;
    double wait;  // seconds before another address's check runs the maintenance
    std::int32_t expected;
  };
  IpFilterConfig roomy;
  // Raised so that up to 500 attempts can be counted without a ban getting in the way.
  roomy.recent_connections_per_addr_limit = 1'000;
  IpFilterConfig half_second = roomy;
  // With half-second periods, 2.25 s holds four whole ones, so 120 - 20 = 100; the remaining
  // quarter second does not count.
  half_second.do_maintenance_every_seconds = 0.5;
  IpFilterConfig growing = roomy;
  growing.recent_connections_per_addr_limit = std::numeric_limits<std::int32_t>::max();
  // Subtracting a negative discharge raises the count. Three periods would add three times
  // 2147483648 to 1, so the result has to stop at the 32-bit maximum and not wrap.
  growing.discharge_recent_connections_per_maintenance = std::numeric_limits<std::int32_t>::min();
  IpFilterConfig huge_discharge = roomy;
  huge_discharge.discharge_recent_connections_per_maintenance = std::numeric_limits<std::int32_t>::max();
  // In 5,000 s there are 5e12 such periods. Multiplied by the largest discharge that is about
  // 1e22, beyond even 64 bits, so the arithmetic must saturate for the count to end at 0.
  huge_discharge.do_maintenance_every_seconds = 1e-9;
  IpFilterConfig no_interval = roomy;
  // An interval of zero has no whole periods to divide by; it must switch discharging off and
  // leave the 3 attempts in place. The negative interval below has the same effect.
  no_interval.do_maintenance_every_seconds = 0.0;
  IpFilterConfig negative_interval = roomy;
  negative_interval.do_maintenance_every_seconds = -1.0;
  const Case cases[] = {
      {"defaults, ten periods", {}, 50, 10.0, 0},
      {"ten periods", roomy, 120, 10.0, 70},
      {"just under ten periods", roomy, 120, 9.999, 75},
      {"under one period", roomy, 7, 0.999, 7},
      {"one period, not below 0", roomy, 3, 1.0, 0},
      {"a shorter interval", half_second, 120, 2.25, 100},
      {"saturates upwards", growing, 1, 3.0, std::numeric_limits<std::int32_t>::max()},
      {"saturated count of periods", huge_discharge, 500, 5'000.0, 0},
      {"zero interval never discharges", no_interval, 3, 100.0, 3},
      {"negative interval never discharges", negative_interval, 3, 100.0, 3},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const auto filter = make(c.config);
    for (int i = 0; i < c.attempts; ++i) ASSERT_EQ(attempt(filter, a_), std::nullopt) << i;
    advance(c.wait);
    // Advancing the clock discharges nothing by itself; the next check does it. Using another
    // address leaves the count of `a_` free of a new attempt.
    EXPECT_EQ(attempt(filter, c_), std::nullopt);
    EXPECT_EQ(recent(filter, a_), c.expected);
  }
}

TEST_F(IpFilterTest, AfterTenQuietPeriodsAFullBurstIsAllowedAgain) {
  const auto filter = make();
  for (int i = 0; i < 50; ++i) ASSERT_EQ(attempt(filter, a_), std::nullopt);
  // Ten periods discharge exactly the 50 attempts. The discharge must come before the next attempt
  // is counted: in the other order, that attempt would be the 51st and cause a ban.
  advance(10.0);
  for (int i = 0; i < 50; ++i) ASSERT_EQ(attempt(filter, a_), std::nullopt) << i;
  EXPECT_EQ(attempt(filter, a_), IpFilterRefusal::RecentConnectionsBanned);
}

// Shows that the part of a period left over after a discharge counts towards the next one, and
// that a clock stepping back neither discharges nor adds anything.
TEST_F(IpFilterTest, MaintenanceKeepsThePhaseOfItsPeriods) {
  const auto filter = make();
  for (int i = 0; i < 40; ++i) ASSERT_EQ(attempt(filter, a_), std::nullopt);
  const struct {
    double wait;
    std::int32_t expected;
  } steps[] = {{1.5, 35}, {0.5, 30}, {0.9, 30}, {0.1, 25}, {-5.0, 25}, {5.0, 25}, {0.5, 25}, {0.5, 20}};
  for (const auto& step : steps) {
    advance(step.wait);
    ASSERT_EQ(attempt(filter, c_), std::nullopt);
    EXPECT_EQ(recent(filter, a_), step.expected) << "after waiting " << step.wait;
  }
}

// The ban is a state of its own and does not follow from the count, so neither discharge nor time
// lifts it.
TEST_F(IpFilterTest, BannedAddressStaysBanned) {
  velmoran::testing::LogCapture log;
  const auto filter = make();
  for (int i = 0; i < 50; ++i) ASSERT_EQ(attempt(filter, a_), std::nullopt);
  ASSERT_EQ(attempt(filter, a_), IpFilterRefusal::RecentConnectionsBanned);
  for (double wait : {1.0, 60.0, 86'400.0 * 365}) {
    advance(wait);
    EXPECT_EQ(attempt(filter, a_), IpFilterRefusal::RecentConnectionsBanned) << wait;
  }
  // The count falls from 51 to 46 after the first second and to 0 after the following minute. It
  // stays there because attempts by a banned address are not counted.
  EXPECT_EQ(recent(filter, a_), 0);
  EXPECT_EQ(count_of(log.text(), "IP banned"), 1u);
}

// Each case uses a fresh filter and one check, so the entry that appears shows which address was
// charged. A listed peer passes the charge to the forwarded address; an unlisted peer is charged
// itself.
TEST_F(IpFilterTest, ProxyListsChooseTheChargedAddress) {
  IpFilterConfig proxies;
  proxies.reverse_proxies_allow = {net("10.0.0.0/8"), net("2001:db8:aaaa::/48")};
  proxies.reverse_proxies_ensure = {net("192.168.0.0/16"), net("10.1.0.0/16")};
  IpFilterConfig whole_families;
  // The two /0 networks each cover one address family. An IPv6 peer must therefore fall under the
  // ensure list alone and an IPv4 peer under the allow list alone.
  whole_families.reverse_proxies_allow = {net("0.0.0.0/0")};
  whole_families.reverse_proxies_ensure = {net("::/0")};

  const IpAddress client = ip("203.0.113.99");
  struct Case {
    const char* name;
    const IpFilterConfig* config;
    const char* peer;
    std::optional<IpAddress> forwarded;
    std::optional<IpAddress> charged;  // nothing: refused with NoForwardedAddr
  };
  const Case cases[] = {
      {"allow-listed, forwarded", &proxies, "10.9.8.7", client, client},
      {"allow-listed, none forwarded", &proxies, "10.9.8.7", std::nullopt, ip("10.9.8.7")},
      {"allow-listed IPv6", &proxies, "2001:db8:aaaa::1", client, client},
      {"ensure-listed, forwarded", &proxies, "192.168.4.4", client, client},
      {"ensure-listed, none forwarded", &proxies, "192.168.4.4", std::nullopt, std::nullopt},
      {"in both lists, forwarded", &proxies, "10.1.2.3", client, client},
      {"in both lists, none forwarded", &proxies, "10.1.2.3", std::nullopt, std::nullopt},
      {"on neither list, forwarded ignored", &proxies, "198.51.100.5", client, ip("198.51.100.5")},
      {"IPv4-mapped IPv6 is not in an IPv4 list", &proxies, "::ffff:10.9.8.7", client, ip("::ffff:10.9.8.7")},
      {"IPv4 /0 holds no IPv6 peer", &whole_families, "2001:db8::5", client, client},
      {"IPv6 /0 holds no IPv4 peer", &whole_families, "198.51.100.5", std::nullopt, ip("198.51.100.5")},
      {"IPv6 /0 requires a forwarded address", &whole_families, "2001:db8::5", std::nullopt, std::nullopt},
      {"IPv4 /0 uses the forwarded address", &whole_families, "198.51.100.5", ip("2001:db8::77"),
       ip("2001:db8::77")},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const auto filter = make(*c.config);
    Result result = check_ip_filter(filter, ip(c.peer), c.forwarded);
    if (!c.charged) {
      EXPECT_EQ(refusal_of(result), IpFilterRefusal::NoForwardedAddr);
      // The refusal comes before any charging, so it must not leave an entry behind.
      EXPECT_EQ(ip_filter_entry_count(*filter), 0u);
      continue;
    }
    ASSERT_TRUE(result.has_value());
    EXPECT_EQ(result->address(), *c.charged);
    // A count of one shows that the proxy got no entry next to the charged address. The result is
    // still in scope, so that address has one open connection.
    EXPECT_EQ(ip_filter_entry_count(*filter), 1u);
    EXPECT_EQ(ip_filter_entry(*filter, *c.charged)->active, 1u);
  }
}

// Puts one proxy on both lists and sends two clients through it. Banning the first must leave the
// second admitted, or one client could shut out everybody behind the same proxy.
TEST_F(IpFilterTest, ForwardedAddressIsBannedNotTheProxy) {
  IpFilterConfig config;
  config.reverse_proxies_allow = {net("10.0.0.0/8")};
  config.reverse_proxies_ensure = {net("10.0.0.0/8")};
  const auto filter = make(config);
  const IpAddress proxy = ip("10.0.0.1");
  for (int i = 0; i < 50; ++i) ASSERT_EQ(attempt(filter, proxy, a_), std::nullopt);
  EXPECT_EQ(attempt(filter, proxy, a_), IpFilterRefusal::RecentConnectionsBanned);
  EXPECT_EQ(attempt(filter, proxy, b_), std::nullopt);
  EXPECT_FALSE(ip_filter_entry(*filter, proxy).has_value());
  // A refused attempt without a forwarded address changes no entry.
  const auto before = *ip_filter_entry(*filter, a_);
  EXPECT_EQ(attempt(filter, proxy), IpFilterRefusal::NoForwardedAddr);
  // The two entries are `a_` and `b_`; the refused attempt added none for the proxy.
  EXPECT_EQ(ip_filter_entry_count(*filter), 2u);
  EXPECT_EQ(ip_filter_entry(*filter, a_)->recent, before.recent);
}

TEST_F(IpFilterTest, SixthSimultaneousConnectionWaitsForOneToClose) {
  const auto filter = make();
  std::vector<IpFilterGuard> open;
  for (int i = 0; i < 5; ++i) {
    Result result = check_ip_filter(filter, a_, std::nullopt);
    ASSERT_TRUE(result.has_value());
    open.push_back(std::move(result).value());
  }
  EXPECT_EQ(attempt(filter, a_), IpFilterRefusal::ActiveConnectionsPerAddrLimit);
  // The refused sixth attempt takes no active unit, so the count stays at 5.
  EXPECT_EQ(ip_filter_entry(*filter, a_)->active, 5u);
  // Erasing the front moves the other four guards down by assignment and destroys the last,
  // emptied one. Just one unit may go back in that process.
  open.erase(open.begin());
  EXPECT_EQ(ip_filter_entry(*filter, a_)->active, 4u);
  Result again = check_ip_filter(filter, a_, std::nullopt);
  EXPECT_TRUE(again.has_value());
  EXPECT_EQ(ip_filter_entry(*filter, a_)->active, 5u);
  // Five admitted, one refused and one admitted again make 7: closing a connection does not lower
  // the recent count.
  EXPECT_EQ(recent(filter, a_), 7);
}

// Follows the active count while guards are moved, overwritten and destroyed. Each admission must
// give back one unit, whichever guard object holds it in the end.
TEST_F(IpFilterTest, GuardsReleaseExactlyOnceAndNeverBelowZero) {
  const auto filter = make();
  {
    Result first = check_ip_filter(filter, a_, std::nullopt);
    Result second = check_ip_filter(filter, a_, std::nullopt);
    ASSERT_TRUE(first.has_value() && second.has_value());
    IpFilterGuard moved = std::move(first).value();
    // Moving hands the unit over without a release, and the emptied guard in `first` must not give
    // it back later.
    EXPECT_EQ(ip_filter_entry(*filter, a_)->active, 2u);
    moved = std::move(second).value();  // the unit `moved` held goes back
    EXPECT_EQ(ip_filter_entry(*filter, a_)->active, 1u);
  }
  // Three guards were destroyed at the end of the block, but only `moved` still held a unit, so
  // the count goes from 1 to 0.
  EXPECT_EQ(ip_filter_entry(*filter, a_)->active, 0u);
  { IpFilterGuard stray(filter, a_); }
  // The stray guard was made without an admission, so there was no unit to return; its release has
  // to stop at 0, as an unsigned count would wrap to a huge value.
  EXPECT_EQ(ip_filter_entry(*filter, a_)->active, 0u);
  { IpFilterGuard unknown(filter, b_); }
  // Releasing an address that has no entry must not create one.
  EXPECT_FALSE(ip_filter_entry(*filter, b_).has_value());
}

// An entry may go once it has no recent count, no open connection and no ban. The three addresses
// each start with a recent count, and two of them keep another reason to stay.
TEST_F(IpFilterTest, MaintenanceDropsEntriesThatHoldNothing) {
  const auto filter = make();
  Result open = check_ip_filter(filter, a_, std::nullopt);  // active: kept
  ASSERT_TRUE(open.has_value());
  for (int i = 0; i < 51; ++i) attempt(filter, b_);  // banned: kept
  ASSERT_EQ(attempt(filter, c_), std::nullopt);     // idle once discharged: dropped
  EXPECT_EQ(ip_filter_entry_count(*filter), 3u);
  advance(60.0);
  const IpAddress d = ip("192.0.2.1");
  // This check runs the maintenance. Sixty periods discharge up to 300, which brings all three
  // counts to 0 and leaves `c_` with nothing to keep it, before `d` gets its own entry.
  ASSERT_EQ(attempt(filter, d), std::nullopt);
  EXPECT_FALSE(ip_filter_entry(*filter, c_).has_value());
  EXPECT_TRUE(ip_filter_entry(*filter, a_).has_value());
  EXPECT_TRUE(ip_filter_entry(*filter, b_)->banned);
  EXPECT_EQ(ip_filter_entry_count(*filter), 3u);  // a, b and the new d
}

// Shows what a full table gives up, in order: the idle entry seen longest ago, then the banned
// entry seen longest ago. The clock stands still, so maintenance plays no part.
TEST_F(IpFilterTest, FullTableDropsTheLeastRecentlySeenIdleEntryFirst) {
  const auto filter = make({}, 4);
  const IpAddress x1 = ip("192.0.2.1"), x2 = ip("192.0.2.2"), x3 = ip("192.0.2.3"), x4 = ip("192.0.2.4");
  const IpAddress x5 = ip("192.0.2.5"), x6 = ip("192.0.2.6"), x7 = ip("192.0.2.7");
  for (const IpAddress& x : {x1, x2, x3, x4}) ASSERT_EQ(attempt(filter, x), std::nullopt);
  ASSERT_EQ(attempt(filter, x1), std::nullopt);  // x1 seen again: x2 is now the oldest
  // The order by last sight is x2, x3, x4, x1, so making room for x5 drops x2. Idle means neither
  // open nor banned: x2 still had a recent count of 1, which is lost with it.
  ASSERT_EQ(attempt(filter, x5), std::nullopt);
  EXPECT_FALSE(ip_filter_entry(*filter, x2).has_value());
  EXPECT_EQ(recent(filter, x1), 2);
  EXPECT_EQ(ip_filter_entry_count(*filter), 4u);

  // Ban x3 (now the oldest); idle x4 goes before it.
  IpFilterConfig strict;
  // With a limit of 1 the second attempt already bans, so two attempts are enough to prepare a
  // banned entry.
  strict.recent_connections_per_addr_limit = 1;
  const auto banning = make(strict, 3);
  ASSERT_EQ(attempt(banning, x1), std::nullopt);
  ASSERT_EQ(attempt(banning, x1), IpFilterRefusal::RecentConnectionsBanned);
  ASSERT_EQ(attempt(banning, x2), std::nullopt);
  // The guard stays in `held`, which keeps x3 active and so out of reach for every removal below.
  Result held = check_ip_filter(banning, x3, std::nullopt);
  ASSERT_TRUE(held.has_value());
  ASSERT_EQ(attempt(banning, x4), std::nullopt);  // drops idle x2, not the older banned x1
  EXPECT_FALSE(ip_filter_entry(*banning, x2).has_value());
  EXPECT_TRUE(ip_filter_entry(*banning, x1)->banned);
  ASSERT_EQ(attempt(banning, x4), IpFilterRefusal::RecentConnectionsBanned);
  // Only banned x1, banned x4 and active x3 remain: the oldest banned one goes.
  ASSERT_EQ(attempt(banning, x5), std::nullopt);
  // Dropping the entry also forgets the ban, so x1 would start afresh. That is the price of the
  // bound when no idle entry is left.
  EXPECT_FALSE(ip_filter_entry(*banning, x1).has_value());
  EXPECT_TRUE(ip_filter_entry(*banning, x4)->banned);
  EXPECT_EQ(ip_filter_entry(*banning, x3)->active, 1u);

  // Entries with open connections are never dropped; past the bound only they add up.
  const auto busy = make({}, 2);
  std::vector<IpFilterGuard> open;
  for (const IpAddress& x : {x5, x6, x7}) {
    Result result = check_ip_filter(busy, x, std::nullopt);
    ASSERT_TRUE(result.has_value());
    open.push_back(std::move(result).value());
  }
  // With a bound of 2, the third address is still admitted. Dropping an active entry would lose
  // the count its guard has to return.
  EXPECT_EQ(ip_filter_entry_count(*busy), 3u);
}

// Sends more distinct addresses than the table may hold and keeps one early connection open. It is
// the oldest entry throughout, so it survives by being active and not by its age.
TEST_F(IpFilterTest, AddressSprayStaysWithinTheDefaultBound) {
  const auto filter = make();
  Result held = check_ip_filter(filter, a_, std::nullopt);
  ASSERT_TRUE(held.has_value());
  // The braces set the first four bytes and leave the other twelve at zero. The loop then writes
  // its counter into the last four, so no address repeats; the final value 69,999 gives 00 01 11
  // 6f.
  std::array<std::uint8_t, 16> bytes{0x20, 0x01, 0x0d, 0xb8};
  for (std::uint32_t i = 0; i < 70'000; ++i) {
    bytes[12] = static_cast<std::uint8_t>(i >> 24);
    bytes[13] = static_cast<std::uint8_t>(i >> 16);
    bytes[14] = static_cast<std::uint8_t>(i >> 8);
    bytes[15] = static_cast<std::uint8_t>(i);
    ASSERT_EQ(attempt(filter, IpAddress::v6(bytes)), std::nullopt);
  }
  EXPECT_EQ(ip_filter_entry_count(*filter), kIpFilterMaxEntries);
  EXPECT_EQ(ip_filter_entry(*filter, a_)->active, 1u);
}

// Four threads share one filter and three addresses. With both limits at their maximum no attempt
// is refused, and the clock is not moved, so the final counts are exact.
TEST_F(IpFilterTest, ConcurrentChecksAndReleasesBalance) {
  IpFilterConfig config;
  config.recent_connections_per_addr_limit = std::numeric_limits<std::int32_t>::max();
  config.active_connections_per_addr_limit = std::numeric_limits<std::uint32_t>::max();
  const auto filter = make(config);
  const IpAddress addresses[] = {a_, b_, c_};
  std::vector<std::thread> threads;
  for (int t = 0; t < 4; ++t) {
    // `t` is captured by value because the loop goes on changing it while threads run. The rest is
    // captured by reference, which the joins below make possible: the threads end before these
    // locals do.
    threads.emplace_back([&, t] {
      std::vector<IpFilterGuard> open;
      for (int i = 0; i < 2'000; ++i) {
        // Neighbouring threads start one address apart and all step through the same three, so
        // checks and releases from several threads meet on the same entry.
        Result result = check_ip_filter(filter, addresses[(t + i) % 3], std::nullopt);
        if (result) open.push_back(std::move(result).value());
        // At nine open guards the oldest four are released, leaving five, so releases mix with
        // other threads' checks. The rest go when the vector is destroyed at the end of the
        // thread.
        if (open.size() > 8) open.erase(open.begin(), open.begin() + 4);
      }
    });
  }
  for (auto& thread : threads) thread.join();
  std::int64_t total = 0;
  for (const IpAddress& x : addresses) {
    EXPECT_EQ(ip_filter_entry(*filter, x)->active, 0u);
    total += recent(filter, x);
  }
  // Four threads with 2,000 checks each. A lost update would make the sum smaller, and a lost or
  // doubled release could leave an active count wrong above.
  EXPECT_EQ(total, 8'000);
}

}  // namespace ip_filter_cases
}  // namespace velmoran::modules::network
