#include "web_server/guards/rate_limiter.h"

#include <algorithm>
#include <atomic>
#include <limits>
#include <mutex>
#include <shared_mutex>
#include <unordered_map>
#include <utility>

#include <fmt/format.h>

#include "utils/log.h"

namespace velmoran::web_server {
namespace {

constexpr std::string_view kRateLimitLogTarget = "velmoran::web_server::router";
constexpr std::uint64_t kMax = std::numeric_limits<std::uint64_t>::max();
constexpr std::uint64_t kNanosPerSecond = 1'000'000'000;
// A part of the table is first searched for idle entries when it reaches this
// many, then whenever it has doubled since, up to its share of the cap.
constexpr std::size_t kFirstPurgeAt = 1024;
constexpr std::size_t kAddressesPerShard = 4096;
constexpr std::size_t kMaxShards = 16;

// 128-bit intermediates keep the saturated configurations free of overflow.
using Wide = unsigned __int128;

std::uint64_t clamp_to_u64(Wide value) { return value > kMax ? kMax : static_cast<std::uint64_t>(value); }

}  // namespace

struct WebRateLimiter::Shard {
  mutable std::shared_mutex mutex;
  std::unordered_map<IpAddress, std::atomic<std::uint64_t>> states;
  std::size_t purge_at = 0;
};

WebRateLimiter::WebRateLimiter(std::uint64_t period_seconds, std::uint32_t burst, Clock clock,
                               std::size_t max_addresses)
    : burst_(std::max<std::uint32_t>(burst, 1)), clock_(or_steady_clock(std::move(clock))), start_(clock_()) {
  if (period_seconds == 0 || burst == 0) {
    VLOG_WARN(kRateLimitLogTarget, "Web rate limit with period {} s and burst {}: zero taken as 1", period_seconds, burst);
  }
  set_up(Wide{std::max<std::uint64_t>(period_seconds, 1)} * kNanosPerSecond, max_addresses);
}

WebRateLimiter::WebRateLimiter(std::chrono::nanoseconds period, std::uint32_t burst, Clock clock,
                               std::size_t max_addresses)
    : burst_(std::max<std::uint32_t>(burst, 1)), clock_(or_steady_clock(std::move(clock))), start_(clock_()) {
  set_up(Wide{static_cast<std::uint64_t>(std::max<std::chrono::nanoseconds::rep>(period.count(), 1))}, max_addresses);
}

void WebRateLimiter::set_up(Wide period, std::size_t max_addresses) {
  const Wide tolerance = period * burst_;
  if (tolerance > kMax) {
    VLOG_WARN(kRateLimitLogTarget,
              "Web rate limit period {} s x burst {} reaches 2^64 ns; the tolerance is capped at {} ns",
              clamp_to_u64(period / kNanosPerSecond), burst_, kMax);
  }
  period_ns_ = clamp_to_u64(period);
  tolerance_ns_ = clamp_to_u64(tolerance);

  max_addresses = std::max<std::size_t>(max_addresses, 1);
  const std::size_t shard_count = std::clamp<std::size_t>(max_addresses / kAddressesPerShard, 1, kMaxShards);
  shard_capacity_ = std::max<std::size_t>(max_addresses / shard_count, 1);
  shards_.reserve(shard_count);
  for (std::size_t i = 0; i < shard_count; ++i) {
    auto shard = std::make_unique<Shard>();
    shard->purge_at = std::min(kFirstPurgeAt, shard_capacity_);
    shards_.push_back(std::move(shard));
  }
}

WebRateLimiter::~WebRateLimiter() = default;

std::chrono::nanoseconds WebRateLimiter::period() const {
  return std::chrono::nanoseconds(static_cast<std::chrono::nanoseconds::rep>(std::min<std::uint64_t>(
      period_ns_, static_cast<std::uint64_t>(std::numeric_limits<std::chrono::nanoseconds::rep>::max()))));
}

std::chrono::nanoseconds WebRateLimiter::tolerance() const {
  return std::chrono::nanoseconds(static_cast<std::chrono::nanoseconds::rep>(std::min<std::uint64_t>(
      tolerance_ns_, static_cast<std::uint64_t>(std::numeric_limits<std::chrono::nanoseconds::rep>::max()))));
}

std::uint64_t WebRateLimiter::elapsed() const {
  const auto now = clock_();
  return now > start_ ? static_cast<std::uint64_t>((now - start_).count()) : 0;
}

WebRateLimiter::Shard& WebRateLimiter::shard_for(const IpAddress& address) {
  if (shards_.size() == 1) return *shards_.front();
  // The table inside the shard uses the same hash; spread its high bits here.
  const std::uint64_t mixed = static_cast<std::uint64_t>(std::hash<IpAddress>{}(address)) * 0x9E3779B97F4A7C15ull;
  return *shards_[(mixed >> 32) % shards_.size()];
}

bool WebRateLimiter::is_stale(std::uint64_t tat, std::uint64_t now) const {
  return tat == 0 || (tat < now && now - tat > tolerance_ns_);
}

// Runs under the shard's lock held exclusively, before a new address goes in.
void WebRateLimiter::make_room(Shard& shard, std::uint64_t now) {
  auto& states = shard.states;
  if (states.size() < shard.purge_at) return;
  std::erase_if(states, [&](const auto& entry) { return is_stale(entry.second.load(std::memory_order_relaxed), now); });
  if (states.size() >= shard_capacity_) {
    // Every entry is in use: drop the eighth with the earliest TAT, the
    // addresses closest to having their whole burst back anyway.
    std::vector<std::uint64_t> tats;
    tats.reserve(states.size());
    for (const auto& entry : states) tats.push_back(entry.second.load(std::memory_order_relaxed));
    const std::size_t drop = std::max<std::size_t>(states.size() / 8, 1);
    std::nth_element(tats.begin(), tats.begin() + static_cast<std::ptrdiff_t>(drop - 1), tats.end());
    const std::uint64_t cutoff = tats[drop - 1];
    std::size_t dropped = 0;
    for (auto it = states.begin(); it != states.end() && dropped < drop;) {
      if (it->second.load(std::memory_order_relaxed) <= cutoff) {
        it = states.erase(it);
        ++dropped;
      } else {
        ++it;
      }
    }
  }
  shard.purge_at = std::clamp<std::size_t>(states.size() * 2, std::min(kFirstPurgeAt, shard_capacity_), shard_capacity_);
  if (shard.purge_at <= states.size()) shard.purge_at = states.size() + 1;
}

RateDecision WebRateLimiter::check(const IpAddress& address) {
  const std::uint64_t now = elapsed();
  Shard& shard = shard_for(address);

  // The compare and swap runs while the shard is locked (shared by checks,
  // exclusive for inserts and purges), so the word cannot be dropped under it.
  const auto decide = [&](std::atomic<std::uint64_t>& state) -> RateDecision {
    std::uint64_t stored = state.load(std::memory_order_acquire);
    while (true) {
      const std::uint64_t tat = is_stale(stored, now) ? clamp_to_u64(Wide{now} + period_ns_) : stored;
      const std::uint64_t earliest = tat > tolerance_ns_ ? tat - tolerance_ns_ : 0;
      if (now < earliest) {
        const std::uint64_t fresh = elapsed();
        const std::uint64_t wait = earliest > fresh ? earliest - fresh : 0;
        return RateDecision{false, burst_, 0, wait / kNanosPerSecond};
      }
      const std::uint64_t next = clamp_to_u64(Wide{std::max(tat, now)} + period_ns_);
      if (state.compare_exchange_weak(stored, next, std::memory_order_acq_rel, std::memory_order_acquire)) {
        const Wide horizon = Wide{now} + period_ns_ + tolerance_ns_;
        const Wide room = horizon > next ? horizon - next : 0;
        const Wide remaining = std::min<Wide>(room, tolerance_ns_) / period_ns_;
        return RateDecision{true, burst_, clamp_to_u64(remaining), 0};
      }
    }
  };

  {
    std::shared_lock lock(shard.mutex);
    if (auto it = shard.states.find(address); it != shard.states.end()) return decide(it->second);
  }
  std::unique_lock lock(shard.mutex);
  auto it = shard.states.find(address);
  if (it == shard.states.end()) {
    make_room(shard, now);
    it = shard.states.try_emplace(address, 0).first;
  }
  return decide(it->second);
}

std::size_t WebRateLimiter::tracked_addresses() const {
  std::size_t total = 0;
  for (const auto& shard : shards_) {
    std::shared_lock lock(shard->mutex);
    total += shard->states.size();
  }
  return total;
}

std::string too_many_requests_body(std::uint64_t after_seconds) {
  return fmt::format("Too Many Requests! Wait for {}s", after_seconds);
}

}  // namespace velmoran::web_server
