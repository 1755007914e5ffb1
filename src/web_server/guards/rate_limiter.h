#pragma once
// Per-address request limit of the web server: a generic cell rate algorithm
// (GCRA). An address may send `burst` requests at once and after that earns one
// more every `period_seconds`; an idle address earns back its burst.
//
// Each address has a theoretical arrival time (TAT), nanoseconds since the
// limiter was created, in one atomic 64-bit word; a check is one compare and
// swap on it, so concurrent requests of one address never both take its last
// unit. 0 stands for an address without state. A TAT lying more than the
// tolerance (period x burst) in the past counts as no state, so dropping such
// entries changes no answer.
//
// The table of addresses is bounded: idle entries are dropped whenever a part
// of the table outgrows its threshold, and at `max_addresses` the entries with
// the earliest TAT are dropped to make room (those addresses start afresh).
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "utils/ip_address.h"
#include "web_server/guards/monotonic_clock.h"

namespace velmoran::web_server {

struct RateDecision {
  bool allowed = false;
  std::uint32_t limit = 0;          // the burst, "x-ratelimit-limit"
  std::uint64_t remaining = 0;      // requests still allowed now, "x-ratelimit-remaining"; 0 when refused
  std::uint64_t after_seconds = 0;  // refused only: whole seconds until the next is allowed, "x-ratelimit-after"
};

class WebRateLimiter {
 public:
  using Clock = MonotonicClock;  // monotonic, since any fixed origin
  static constexpr std::size_t kDefaultMaxAddresses = 100'000;

  // Both values are meant to be non-zero (the router builds no limiter
  // otherwise); a zero is taken as 1. A tolerance period x burst of 2^64
  // nanoseconds or more is a configuration error that must not reach the
  // request path: the period and the tolerance saturate at 2^64 - 1 ns (about
  // 584 years) and a warning is logged once, here.
  WebRateLimiter(std::uint64_t period_seconds, std::uint32_t burst, Clock clock = {},
                 std::size_t max_addresses = kDefaultMaxAddresses);
  // The same with a period of any length (at least 1 ns): `1s / n` lets an
  // address send n requests a second after its burst.
  WebRateLimiter(std::chrono::nanoseconds period, std::uint32_t burst, Clock clock = {},
                 std::size_t max_addresses = kDefaultMaxAddresses);
  ~WebRateLimiter();
  WebRateLimiter(const WebRateLimiter&) = delete;
  WebRateLimiter& operator=(const WebRateLimiter&) = delete;

  // Takes one unit of the address's quota when one is available. Thread-safe.
  RateDecision check(const IpAddress& address);

  std::uint32_t burst() const { return burst_; }
  std::chrono::nanoseconds period() const;
  std::chrono::nanoseconds tolerance() const;
  // Addresses currently in the table, idle ones not yet dropped included.
  std::size_t tracked_addresses() const;

 private:
  struct Shard;

  void set_up(unsigned __int128 period_ns, std::size_t max_addresses);
  std::uint64_t elapsed() const;
  Shard& shard_for(const IpAddress& address);
  void make_room(Shard& shard, std::uint64_t now);
  bool is_stale(std::uint64_t tat, std::uint64_t now) const;

  std::uint64_t period_ns_;
  std::uint64_t tolerance_ns_;
  std::uint32_t burst_;
  Clock clock_;
  std::chrono::nanoseconds start_;
  std::size_t shard_capacity_;
  std::vector<std::unique_ptr<Shard>> shards_;
};

// The body of a refused request: "Too Many Requests! Wait for <n>s".
std::string too_many_requests_body(std::uint64_t after_seconds);

}  // namespace velmoran::web_server
