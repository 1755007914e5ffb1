#pragma once
// The asynchronous runtime: one worker thread (named "velmoran-worker")
// running every asynchronous task of the server, owned by one thread
// ("velmoran-runtime") that keeps it alive until it is told to stop. Blocking
// work goes to a pool of its own (sharedio/blocking.h). Network code that needs the I/O context includes
// "async_runtime/runtime_asio.h".
#include <chrono>
#include <functional>
#include <string_view>
#include <future>
#include <memory>
#include <optional>
#include <thread>
#include <type_traits>
#include <utility>

namespace velmoran {

inline constexpr std::string_view kRuntimeThreadName = "velmoran-runtime";
inline constexpr std::string_view kRuntimeWorkerName = "velmoran-worker";
// The runtime's worker threads. A server's tasks (at most a few dozen
// connections, each a frame or two a tick) keep one thread far from busy,
// and many servers share a machine's cores: a second worker only adds
// hand-overs between the two (the I/O context's lock, wake-ups of the idle
// one) to every frame. With one, work a task posts stays on its thread,
// queued without the lock.
inline constexpr unsigned kRuntimeWorkers = 1;
// How long a stopping runtime waits for work still running on its workers.
inline constexpr std::chrono::seconds kRuntimeShutdownTimeout{3};

struct RuntimeState;  // runtime.cpp

// A cheap, shareable reference to the runtime; usable from any thread.
class RuntimeHandle {
 public:
  RuntimeHandle() = default;
  explicit RuntimeHandle(std::shared_ptr<RuntimeState> state) : state_(std::move(state)) {}

  // Runs `task` on a worker. Tasks posted after shutdown are dropped.
  void post(std::function<void()> task) const;

  // Runs `operation` to completion on the calling thread, which does nothing
  // else meanwhile. While it runs, RuntimeHandle::current() on this thread is
  // this handle, so the tasks it starts go to the workers; they keep running
  // after block_on returns.
  template <class F>
  std::invoke_result_t<F> block_on(F&& operation) const {
    CurrentScope scope(*this);
    return std::forward<F>(operation)();
  }

  // The runtime of the calling worker or block_on, if any.
  static std::optional<RuntimeHandle> current();

  bool valid() const { return state_ != nullptr; }
  const std::shared_ptr<RuntimeState>& state() const { return state_; }

 private:
  struct CurrentScope {
    explicit CurrentScope(const RuntimeHandle& handle);
    ~CurrentScope();
    std::shared_ptr<RuntimeState> previous;
  };
  std::shared_ptr<RuntimeState> state_;
};

// One-shot stop signal without a value. Dropping it without signalling is
// noticed by the runtime's owning thread, which reports it as a panic and
// shuts the runtime down.
class StopSender {
 public:
  StopSender() = default;
  explicit StopSender(std::promise<void> promise) : promise_(std::move(promise)), armed_(true) {}
  StopSender(StopSender&& other) noexcept;
  StopSender& operator=(StopSender&& other) noexcept;
  ~StopSender() = default;

  void send();
  // Drops the sending end now (as its destructor would).
  void drop();

 private:
  std::promise<void> promise_;
  bool armed_ = false;
};

struct RuntimeThread {
  RuntimeHandle handle;
  std::thread join_handle;  // the owning thread
  StopSender stop_sender;

  RuntimeThread() = default;
  RuntimeThread(RuntimeHandle h, std::thread t, StopSender s)
      : handle(std::move(h)), join_handle(std::move(t)), stop_sender(std::move(s)) {}
  RuntimeThread(RuntimeThread&&) noexcept = default;
  RuntimeThread& operator=(RuntimeThread&&) = delete;
  // Drops the stop sender (without a signal unless stop() ran) and waits for
  // the owning thread, which ends within the shutdown timeout.
  ~RuntimeThread();

  // Signals the stop and waits for the runtime to shut down.
  void stop();
};

// Builds the runtime and starts its owning thread. Failures stop the process.
RuntimeThread start_async_runtime();

}  // namespace velmoran
