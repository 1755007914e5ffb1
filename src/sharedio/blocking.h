#pragma once
// Blocking work (a ban lookup over libcurl) kept off the runtime's I/O
// workers: it runs on a small pool of its own threads, and its continuation
// goes back to the runtime.
#include <chrono>
#include <functional>

#include "async_runtime/runtime.h"

namespace velmoran::sharedio {

inline constexpr unsigned kBlockingThreads = 4;

// Runs `work` on the blocking pool, then `then` on a runtime worker (on the
// pool thread when the runtime handle is empty).
void run_blocking(const RuntimeHandle& runtime, std::function<void()> work, std::function<void()> then);

// As run_blocking, but the caller waits at most `limit`: `then(true)` once
// `work` has finished, or `then(false)` when the limit passes first or the
// pool already has kMaxBlockingBacklog items waiting (then `work` is not run).
// Exactly one call of `then`; `work` may still finish after a `then(false)`.
// Needs a runtime handle for its timer.
inline constexpr unsigned kMaxBlockingBacklog = 256;
void run_blocking_for(const RuntimeHandle& runtime, std::chrono::milliseconds limit, std::function<void()> work,
                      std::function<void(bool finished)> then);

}  // namespace velmoran::sharedio
