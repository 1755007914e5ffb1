#include "web_server/guards/rate_limiter.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <limits>
#include <string>
#include <thread>
#include <vector>

#include "web_server/guards/manual_clock.h"

namespace velmoran::web_server {
namespace rate_limiter_cases {

using testing::ManualClock;

IpAddress address(std::string_view text) { return parse_ip_address(text).value(); }

struct Step {
  double at_seconds;
  bool allowed;
  std::uint64_t remaining;
  std::uint64_t after_seconds;
};

struct Timeline {
  const char* name;
  std::chrono::nanoseconds period;
  std::uint32_t burst;
  std::vector<Step> steps;
};

TEST(WebRateLimiter, FollowsTheGcraTimeline) {
  const Timeline timelines[] = {
      {"burst 3, period 2",
       std::chrono::seconds(2),
       3,
       {
           {0.000, true, 2, 0},
           {0.001, true, 1, 0},
           {0.002, true, 0, 0},
           {0.003, false, 0, 1},  // earliest at 2 s, 1.997 s away
           {2.000, true, 0, 0},   // one more every period
           {2.500, false, 0, 1},
           {4.000, true, 0, 0},
           // Long idle: the whole burst is back, and no more than it.
           {100.0, true, 2, 0},
           {100.0, true, 1, 0},
           {100.0, true, 0, 0},
           {100.0, false, 0, 2},
       }},
      {"burst 1, period 10",
       std::chrono::seconds(10),
       1,
       {
           {0.0, true, 0, 0},
           {3.5, false, 0, 6},  // refusals leave the state as it was
           {9.6, false, 0, 0},
           {10.0, true, 0, 0},
           {15.0, false, 0, 5},
           {20.0, true, 0, 0},
       }},
      // The status pages' limit: five a second after a burst of ten.
      {"burst 10, five a second",
       std::chrono::nanoseconds(std::chrono::seconds(1)) / 5,
       10,
       {
           {0.0, true, 9, 0}, {0.0, true, 8, 0}, {0.0, true, 7, 0}, {0.0, true, 6, 0}, {0.0, true, 5, 0},
           {0.0, true, 4, 0}, {0.0, true, 3, 0}, {0.0, true, 2, 0}, {0.0, true, 1, 0}, {0.0, true, 0, 0},
           {0.0, false, 0, 0},  // a fifth of a second away: 0 whole seconds
           {0.2, true, 0, 0},
           {0.3, false, 0, 0},
           {0.4, true, 0, 0},
           {10.0, true, 9, 0},
       }},
  };
  for (const auto& timeline : timelines) {
    SCOPED_TRACE(timeline.name);
    ManualClock clock;
    WebRateLimiter limiter(timeline.period, timeline.burst, clock.source());
    for (const auto& step : timeline.steps) {
      SCOPED_TRACE("at " + std::to_string(step.at_seconds));
      clock.set_seconds(step.at_seconds);
      const RateDecision decision = limiter.check(address("203.0.113.7"));
      EXPECT_EQ(decision.allowed, step.allowed);
      EXPECT_EQ(decision.limit, timeline.burst);
      EXPECT_EQ(decision.remaining, step.remaining);
      EXPECT_EQ(decision.after_seconds, step.after_seconds);
    }
  }
}

TEST(WebRateLimiter, RefusalBodyNamesTheWait) {
  EXPECT_EQ(too_many_requests_body(6), "Too Many Requests! Wait for 6s");
  EXPECT_EQ(too_many_requests_body(0), "Too Many Requests! Wait for 0s");
}

TEST(WebRateLimiter, EachAddressHasItsOwnQuota) {
  ManualClock clock;
  WebRateLimiter limiter(10, 1, clock.source());
  EXPECT_TRUE(limiter.check(address("1.2.3.4")).allowed);
  EXPECT_FALSE(limiter.check(address("1.2.3.4")).allowed);
  // The IPv6 form that maps an IPv4 address is a different key.
  EXPECT_TRUE(limiter.check(address("::ffff:1.2.3.4")).allowed);
  EXPECT_FALSE(limiter.check(address("::ffff:1.2.3.4")).allowed);
  EXPECT_TRUE(limiter.check(address("1.2.3.5")).allowed);
  EXPECT_TRUE(limiter.check(address("2001:db8::1")).allowed);
  EXPECT_FALSE(limiter.check(address("1.2.3.4")).allowed);
  EXPECT_EQ(limiter.tracked_addresses(), 4u);
}

TEST(WebRateLimiter, ConcurrentChecksNeverShareAUnit) {
  ManualClock clock;
  constexpr std::uint32_t kBurst = 2;
  constexpr int kThreads = 8;
  constexpr int kAddresses = 20'000;
  WebRateLimiter limiter(3600, kBurst, clock.source());
  // All threads walk the same addresses together, so each address is checked
  // by several threads at about the same moment.
  std::vector<std::atomic<int>> allowed(kAddresses);
  std::vector<std::atomic<int>> remaining_seen(kAddresses);  // bit per remaining value
  std::atomic<int> ready{0};
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([&] {
      ready.fetch_add(1);
      while (ready.load() < kThreads) {
      }
      for (int a = 0; a < kAddresses; ++a) {
        const auto who = IpAddress::v4(10, static_cast<std::uint8_t>(a >> 16), static_cast<std::uint8_t>(a >> 8),
                                       static_cast<std::uint8_t>(a));
        const auto decision = limiter.check(who);
        if (!decision.allowed) continue;
        allowed[a].fetch_add(1);
        remaining_seen[a].fetch_or(1 << decision.remaining);
      }
    });
  }
  for (auto& thread : threads) thread.join();
  int wrong = 0;
  for (int a = 0; a < kAddresses; ++a) {
    // Exactly the burst got through, each taking a different unit.
    if (allowed[a].load() != static_cast<int>(kBurst) || remaining_seen[a].load() != 0b11) ++wrong;
  }
  EXPECT_EQ(wrong, 0);
}

// Runs one schedule of requests through a limiter and records every answer.
std::vector<RateDecision> run_schedule(WebRateLimiter& limiter, ManualClock& clock, std::size_t* most_tracked) {
  std::vector<RateDecision> answers;
  for (int round = 0; round < 4; ++round) {
    for (int i = 0; i < 64; ++i) {
      clock.set_seconds((round * 64 + i) * 0.5);
      const auto who = IpAddress::v4(192, 0, 2, static_cast<std::uint8_t>(i));
      for (int request = 0; request < 3; ++request) answers.push_back(limiter.check(who));
      *most_tracked = std::max(*most_tracked, limiter.tracked_addresses());
    }
  }
  return answers;
}

TEST(WebRateLimiter, DroppingIdleAddressesChangesNoAnswer) {
  // Each address comes back 32 s after its last visit, long after its state
  // went idle (tolerance 2 s); about ten addresses are active at any moment.
  ManualClock roomy_clock;
  WebRateLimiter roomy(1, 2, roomy_clock.source());
  ManualClock tight_clock;
  WebRateLimiter tight(1, 2, tight_clock.source(), 16);

  std::size_t roomy_most = 0;
  std::size_t tight_most = 0;
  const auto expected = run_schedule(roomy, roomy_clock, &roomy_most);
  const auto answers = run_schedule(tight, tight_clock, &tight_most);
  EXPECT_EQ(roomy_most, 64u);
  EXPECT_LE(tight_most, 16u);
  ASSERT_EQ(answers.size(), expected.size());
  for (std::size_t i = 0; i < answers.size(); ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(answers[i].allowed, expected[i].allowed);
    EXPECT_EQ(answers[i].remaining, expected[i].remaining);
    EXPECT_EQ(answers[i].after_seconds, expected[i].after_seconds);
  }
  // A returning address gets its burst again: 2 allowed, the third refused.
  const std::size_t returning = (1 * 64 + 0) * 3;  // address 0 in round 1
  EXPECT_TRUE(expected[returning].allowed);
  EXPECT_EQ(expected[returning].remaining, 1u);
  EXPECT_TRUE(expected[returning + 1].allowed);
  EXPECT_FALSE(expected[returning + 2].allowed);
}

TEST(WebRateLimiter, FullTableStillLimitsANewAddress) {
  ManualClock clock;
  WebRateLimiter limiter(1000, 2, clock.source(), 8);
  for (std::uint8_t i = 0; i < 8; ++i) EXPECT_TRUE(limiter.check(IpAddress::v4(192, 0, 2, i)).allowed);
  clock.set_seconds(1);
  const auto newcomer = address("203.0.113.50");
  const auto first = limiter.check(newcomer);
  const auto second = limiter.check(newcomer);
  const auto third = limiter.check(newcomer);
  EXPECT_TRUE(first.allowed);
  EXPECT_EQ(first.remaining, 1u);
  EXPECT_TRUE(second.allowed);
  EXPECT_EQ(second.remaining, 0u);
  EXPECT_FALSE(third.allowed);
  EXPECT_EQ(third.after_seconds, 1000u);
  EXPECT_LE(limiter.tracked_addresses(), 8u);
}

TEST(WebRateLimiter, OversizedSettingsSaturateInsteadOfOverflowing) {
  ManualClock clock;
  const std::uint32_t most = std::numeric_limits<std::uint32_t>::max();
  WebRateLimiter limiter(most, most, clock.source());
  EXPECT_EQ(limiter.period(), std::chrono::seconds(most));
  EXPECT_EQ(limiter.tolerance().count(), std::numeric_limits<std::chrono::nanoseconds::rep>::max());
  for (int i = 0; i < 100; ++i) {
    clock.advance(std::chrono::hours(24 * 365));
    EXPECT_TRUE(limiter.check(address("203.0.113.7")).allowed) << i;
  }

  // Zero is taken as 1: one request per second.
  WebRateLimiter zero(0, 0, clock.source());
  EXPECT_EQ(zero.burst(), 1u);
  EXPECT_EQ(zero.period(), std::chrono::seconds(1));
  EXPECT_TRUE(zero.check(address("203.0.113.7")).allowed);
  EXPECT_FALSE(zero.check(address("203.0.113.7")).allowed);
}

}  // namespace rate_limiter_cases
}  // namespace velmoran::web_server
