#pragma once
// Blocking work (a ban lookup over libcurl) kept off the runtime's I/O
// workers: it runs on a small pool of its own threads, and its continuation
// goes back to the runtime.
#include <functional>

#include "async_runtime/runtime.h"

namespace velmoran::sharedio {

inline constexpr unsigned kBlockingThreads = 4;

// Runs `work` on the blocking pool, then `then` on a runtime worker (on the
// pool thread when the runtime handle is empty).
void run_blocking(const RuntimeHandle& runtime, std::function<void()> work, std::function<void()> then);

}  // namespace velmoran::sharedio
