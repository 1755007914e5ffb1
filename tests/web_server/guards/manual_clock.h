#pragma once
// A monotonic clock that moves only when a test moves it; safe to read from
// several threads.
#include <atomic>
#include <chrono>
#include <memory>

#include "web_server/guards/monotonic_clock.h"

namespace velmoran::web_server::testing {

class ManualClock {
 public:
  MonotonicClock source() const {
    return [now = now_] { return std::chrono::nanoseconds(now->load()); };
  }
  void set(std::chrono::nanoseconds at) { now_->store(at.count()); }
  void set_seconds(double seconds) { now_->store(static_cast<std::int64_t>(seconds * 1e9 + 0.5)); }
  void advance(std::chrono::nanoseconds by) { now_->fetch_add(by.count()); }
  std::chrono::nanoseconds now() const { return std::chrono::nanoseconds(now_->load()); }

 private:
  std::shared_ptr<std::atomic<std::int64_t>> now_ = std::make_shared<std::atomic<std::int64_t>>(0);
};

}  // namespace velmoran::web_server::testing
