#include "web_server/guards/used_keys.h"

#include <algorithm>

#include "utils/log.h"

namespace velmoran::web_server {
namespace {

constexpr std::string_view kUsedKeysLogTarget = "velmoran::web_server::router";
// Bounds how far ahead a key is scheduled; a key still valid then is looked at
// again, so a far-off valid_until costs one more look, never a lost claim.
constexpr std::chrono::nanoseconds kLongestSchedule = std::chrono::hours(24 * 365);
constexpr std::chrono::nanoseconds kShortestReschedule = std::chrono::seconds(1);

}  // namespace

UsedKeyRegister::UsedKeyRegister(std::size_t capacity, MonotonicClock monotonic, WallClock wall)
    : capacity_(capacity),
      monotonic_(or_steady_clock(std::move(monotonic))),
      wall_(wall ? std::move(wall) : WallClock([] { return std::chrono::system_clock::now(); })) {}

UsedKeyRegister& UsedKeyRegister::process_wide() {
  static UsedKeyRegister instance;
  return instance;
}

bool UsedKeyRegister::remembered(const Entry& entry, std::chrono::nanoseconds now,
                                 std::chrono::system_clock::time_point wall) {
  return now < entry.remembered_until || wall < entry.valid_until;
}

std::chrono::nanoseconds UsedKeyRegister::next_check(const Entry& entry, std::chrono::nanoseconds now,
                                                     std::chrono::system_clock::time_point wall) {
  std::chrono::nanoseconds wait = kShortestReschedule;
  if (entry.remembered_until > now) wait = std::max(wait, entry.remembered_until - now);
  if (entry.valid_until > wall) {
    const auto valid_for = std::chrono::duration_cast<std::chrono::nanoseconds>(entry.valid_until - wall);
    wait = std::max(wait, std::min(valid_for, kLongestSchedule));
  }
  return now + std::min(wait, kLongestSchedule);
}

void UsedKeyRegister::erase(Keys::iterator it) {
  schedule_.erase({it->second.check_at, std::string_view(it->first)});
  keys_.erase(it);
}

void UsedKeyRegister::drop_expired(std::chrono::nanoseconds now, std::chrono::system_clock::time_point wall) {
  while (!schedule_.empty() && schedule_.begin()->first <= now) {
    const auto it = keys_.find(std::string(schedule_.begin()->second));
    if (!remembered(it->second, now, wall)) {
      erase(it);
      continue;
    }
    // Still valid by the wall clock, which was set back since the claim.
    schedule_.erase(schedule_.begin());
    it->second.check_at = next_check(it->second, now, wall);
    schedule_.emplace(it->second.check_at, std::string_view(it->first));
  }
}

void UsedKeyRegister::warn_full(std::chrono::nanoseconds now) {
  if (last_full_warning_ && now - *last_full_warning_ < kFullWarningInterval) return;
  last_full_warning_ = now;
  VLOG_WARN(kUsedKeysLogTarget, "Used ticket register is full");
}

bool UsedKeyRegister::claim(std::string_view key, std::chrono::system_clock::time_point valid_until) {
  std::lock_guard lock(mutex_);
  const auto now = monotonic_();
  const auto wall = wall_();
  drop_expired(now, wall);

  std::string owned(key);
  if (auto it = keys_.find(owned); it != keys_.end()) {
    if (remembered(it->second, now, wall)) return false;
    erase(it);
  }
  if (keys_.size() >= capacity_) {
    warn_full(now);
    return false;
  }
  Entry entry{now + kMinimumLifespan, valid_until, {}};
  entry.check_at = next_check(entry, now, wall);
  const auto inserted = keys_.emplace(std::move(owned), entry).first;
  schedule_.emplace(inserted->second.check_at, std::string_view(inserted->first));
  return true;
}

std::size_t UsedKeyRegister::size() const {
  std::lock_guard lock(mutex_);
  return keys_.size();
}

bool claim_ticket_once(std::string_view key, std::chrono::system_clock::time_point valid_until) {
  return UsedKeyRegister::process_wide().claim(key, valid_until);
}

}  // namespace velmoran::web_server
