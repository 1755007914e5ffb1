#pragma once
// Waiting in a test for a condition that other threads make true.
#include <chrono>
#include <thread>

namespace velmoran::testing {

// Polls until `condition` holds (at most about five seconds).
template <class F>
bool eventually(F condition) {
  for (int i = 0; i < 500; ++i) {
    if (condition()) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return condition();
}

}  // namespace velmoran::testing
