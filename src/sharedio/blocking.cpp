#include "sharedio/blocking.h"

#include <utility>  // before Boost.Asio: 1.74's awaitable.hpp needs std::exchange

#include <boost/asio/post.hpp>
#include <boost/asio/thread_pool.hpp>

namespace velmoran::sharedio {

namespace {

// Created on first use and never destroyed, so work still queued at process
// exit does not race a destructor.
boost::asio::thread_pool& blocking_pool() {
  static auto* pool = new boost::asio::thread_pool(kBlockingThreads);
  return *pool;
}

}  // namespace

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
