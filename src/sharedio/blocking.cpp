#include "sharedio/blocking.h"

#include <utility>  // before Boost.Asio: 1.74's awaitable.hpp needs std::exchange

#include <atomic>
#include <memory>

#include <boost/asio/post.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/asio/thread_pool.hpp>

#include "async_runtime/runtime_asio.h"

namespace velmoran::sharedio {

namespace {

// Created on first use and never destroyed, so work still queued at process
// exit does not race a destructor.
boost::asio::thread_pool& blocking_pool() {
  static auto* pool = new boost::asio::thread_pool(kBlockingThreads);
  return *pool;
}

std::atomic<unsigned> backlog{0};

}  // namespace

void run_blocking_for(const RuntimeHandle& runtime, std::chrono::milliseconds limit, std::function<void()> work,
                      std::function<void(bool finished)> then) {
  struct Race {
    std::atomic<bool> decided{false};
    std::function<void(bool)> then;
    std::unique_ptr<boost::asio::steady_timer> timer;
  };
  auto race = std::make_shared<Race>();
  race->then = std::move(then);
  if (backlog.fetch_add(1) >= kMaxBlockingBacklog) {
    backlog.fetch_sub(1);
    runtime.post([race] { race->then(false); });
    return;
  }
  race->timer = std::make_unique<boost::asio::steady_timer>(io_context(runtime), limit);
  race->timer->async_wait([race](const boost::system::error_code&) {
    if (!race->decided.exchange(true)) race->then(false);
  });
  boost::asio::post(blocking_pool(), [runtime, race, work = std::move(work)]() mutable {
    work();
    backlog.fetch_sub(1);
    runtime.post([race] {
      if (!race->decided.exchange(true)) {
        race->timer->cancel();
        race->then(true);
      }
    });
  });
}

void run_blocking(const RuntimeHandle& runtime, std::function<void()> work, std::function<void()> then) {
  boost::asio::post(blocking_pool(), [runtime, work = std::move(work), then = std::move(then)]() mutable {
    work();
    if (runtime.valid()) {
      runtime.post(std::move(then));
    } else {
      then();
    }
  });
}

}  // namespace velmoran::sharedio
