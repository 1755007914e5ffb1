#include "web_server/guards/monotonic_clock.h"

#include <utility>

namespace velmoran::web_server {

std::chrono::nanoseconds steady_clock_now() {
  return std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now().time_since_epoch());
}

MonotonicClock or_steady_clock(MonotonicClock clock) {
  if (clock) return clock;
  return steady_clock_now;
}

}  // namespace velmoran::web_server
