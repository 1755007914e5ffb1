#pragma once
// The time source of the guards: a monotonic reading in nanoseconds since any
// fixed origin. Tests pass their own; an empty function means the process's
// steady clock.
#include <chrono>
#include <functional>

namespace velmoran::web_server {

using MonotonicClock = std::function<std::chrono::nanoseconds()>;

// The steady clock's reading since its own epoch.
std::chrono::nanoseconds steady_clock_now();

// `clock` itself, or the steady clock when it is empty.
MonotonicClock or_steady_clock(MonotonicClock clock);

}  // namespace velmoran::web_server
