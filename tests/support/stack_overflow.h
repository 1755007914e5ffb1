#pragma once
// Runs the calling thread out of stack, for the tests of the crash reports.

namespace velmoran::testing {

// Never set; keeps the compiler from treating the recursion below as endless.
inline volatile bool g_stop_recursing = false;

// Recurses until the thread's stack runs out.
[[gnu::noinline]] inline int overflow_stack(int depth) {
  volatile char frame[1024];
  frame[0] = static_cast<char>(depth);
  if (g_stop_recursing) return frame[0];
  return overflow_stack(depth + 1) + frame[0];
}

}  // namespace velmoran::testing
