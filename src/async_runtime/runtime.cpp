#include "async_runtime/runtime.h"

#include <boost/asio/executor_work_guard.hpp>
#include <boost/asio/post.hpp>

#include <condition_variable>
#include <mutex>
#include <string>
#include <vector>

#include "async_runtime/runtime_asio.h"
#include "utils/log.h"
#include "utils/named_thread.h"
#include "utils/panic.h"

namespace velmoran {

namespace {

constexpr std::string_view kLogTarget = "velmoran::async_runtime";

thread_local std::shared_ptr<RuntimeState> t_current;

}  // namespace

// An I/O context whose pending work can be dropped while it is still alive.
// Tasks waiting in it (a server's accept loop, a connection's read) hold a
// RuntimeHandle, so the state and its context keep each other alive; dropping
// that work on shutdown breaks the cycle.
class OwnedIoContext : public boost::asio::io_context {
 public:
  using boost::asio::io_context::io_context;
  // Destroys every pending handler and coroutine frame, as destroying the
  // context would. Only once no worker runs it any more.
  void drop_pending_work() { shutdown(); }
};

struct RuntimeState {
  explicit RuntimeState(unsigned threads) : io(static_cast<int>(threads)), guard(io.get_executor()) {}

  OwnedIoContext io;
  boost::asio::executor_work_guard<boost::asio::io_context::executor_type> guard;

  std::mutex mutex;
  std::condition_variable worker_finished;
  std::vector<std::thread> workers;
  std::vector<bool> finished;  // per worker, under `mutex`
};

namespace {

// A task that throws is reported like a panic; the worker and the runtime go on.
void run_worker(const std::shared_ptr<RuntimeState>& state, std::size_t index) {
  // The game thread hands the worker its frames in the middle of a tick.
  run_as_batch_thread();
  t_current = state;
  for (;;) {
    try {
      state->io.run();
      break;
    } catch (const std::exception& e) {
      report_panic(std::string("task failed: ") + e.what());
    } catch (...) {
      report_panic("task failed with an exception of an unknown type");
    }
  }
  t_current.reset();
  {
    std::lock_guard lock(state->mutex);
    state->finished[index] = true;
  }
  state->worker_finished.notify_all();
}

// Stops the workers, waiting at most the shutdown timeout for work still
// running; workers that outlast it are left to end on their own.
void shut_down(const std::shared_ptr<RuntimeState>& state) {
  state->guard.reset();
  state->io.stop();
  std::unique_lock lock(state->mutex);
  const auto all_done = [&] {
    for (bool done : state->finished) {
      if (!done) return false;
    }
    return true;
  };
  const bool clean = state->worker_finished.wait_for(lock, kRuntimeShutdownTimeout, all_done);
  for (std::size_t i = 0; i < state->workers.size(); ++i) {
    if (state->finished[i]) {
      state->workers[i].join();
    } else {
      state->workers[i].detach();
    }
  }
  if (!clean) {
    VLOG_WARN(kLogTarget, "runtime shut down with work still running after {} seconds", kRuntimeShutdownTimeout.count());
    return;
  }
  // Every worker has returned: the tasks still waiting in the context will
  // never run, so their frames and sockets are released now.
  state->io.drop_pending_work();
}

void run_runtime_thread(std::shared_ptr<RuntimeState> state, std::future<void> stop_receiver) {
  try {
    stop_receiver.get();
  } catch (const std::future_error&) {
    report_panic("blocking on the main runtime failed: its stop signal was dropped without a signal");
  }
  shut_down(state);
}

}  // namespace

// ---------------------------------------------------------------- RuntimeHandle

void RuntimeHandle::post(std::function<void()> task) const { boost::asio::post(state_->io, std::move(task)); }

std::optional<RuntimeHandle> RuntimeHandle::current() {
  if (!t_current) return std::nullopt;
  return RuntimeHandle(t_current);
}

RuntimeHandle::CurrentScope::CurrentScope(const RuntimeHandle& handle) : previous(t_current) { t_current = handle.state(); }
RuntimeHandle::CurrentScope::~CurrentScope() { t_current = std::move(previous); }

boost::asio::io_context& io_context(const RuntimeHandle& handle) { return handle.state()->io; }

// ---------------------------------------------------------------- StopSender

StopSender::StopSender(StopSender&& other) noexcept
    : promise_(std::move(other.promise_)), armed_(std::exchange(other.armed_, false)) {}

StopSender& StopSender::operator=(StopSender&& other) noexcept {
  promise_ = std::move(other.promise_);
  armed_ = std::exchange(other.armed_, false);
  return *this;
}

void StopSender::send() {
  if (!armed_) return;
  armed_ = false;
  promise_.set_value();
}

void StopSender::drop() {
  if (!armed_) return;
  armed_ = false;
  std::promise<void> dropped = std::move(promise_);
}

// ---------------------------------------------------------------- RuntimeThread

RuntimeThread::~RuntimeThread() {
  stop_sender.drop();
  if (join_handle.joinable()) join_handle.join();
}

void RuntimeThread::stop() {
  stop_sender.send();
  if (join_handle.joinable()) join_handle.join();
}

RuntimeThread start_async_runtime() {
  const unsigned threads = kRuntimeWorkers;
  std::shared_ptr<RuntimeState> state;
  try {
    state = std::make_shared<RuntimeState>(threads);
    state->finished.assign(threads, false);
    state->workers.reserve(threads);
    for (unsigned i = 0; i < threads; ++i) {
      state->workers.push_back(spawn_named_thread(kRuntimeWorkerName, [state, i] { run_worker(state, i); }));
    }
  } catch (const std::exception& e) {
    panic(std::string("failed to build the asynchronous runtime: ") + e.what());
  }

  std::promise<void> stop;
  std::future<void> stop_receiver = stop.get_future();
  RuntimeHandle handle(state);
  auto receiver = std::make_shared<std::future<void>>(std::move(stop_receiver));
  std::thread owner = spawn_named_thread(kRuntimeThreadName, [state, receiver] {
    run_runtime_thread(state, std::move(*receiver));
  });
  return RuntimeThread(std::move(handle), std::move(owner), StopSender(std::move(stop)));
}

}  // namespace velmoran
