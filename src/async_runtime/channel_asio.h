#pragma once
// Waiting on a channel's receiver from a Boost.Asio coroutine, for network
// code only.
#include <utility>  // Boost 1.74's awaitable.hpp uses std::exchange without it

#include <boost/asio/awaitable.hpp>
#include <boost/asio/post.hpp>
#include <boost/asio/redirect_error.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/asio/this_coro.hpp>
#include <boost/asio/use_awaitable.hpp>

#include <memory>

#include "async_runtime/channel.h"

namespace velmoran::async {

// Waits until the receiver has an item or is closed; never answers Empty.
// The calling coroutine must run on a strand (or a single-threaded context):
// the wake-up is posted to that executor, so it cannot overtake the wait.
template <class T>
boost::asio::awaitable<RecvResult<T>> async_recv(Receiver<T>& receiver) {
  const auto executor = co_await boost::asio::this_coro::executor;
  for (;;) {
    RecvResult<T> result = receiver.try_recv();
    if (result.status != RecvStatus::Empty) co_return result;
    auto timer = std::make_shared<boost::asio::steady_timer>(executor, boost::asio::steady_timer::time_point::max());
    const bool ready = receiver.wait_ready([timer, executor] {
      boost::asio::post(executor, [timer] { timer->expires_at(boost::asio::steady_timer::time_point::min()); });
    });
    if (ready) continue;
    boost::system::error_code ec;
    co_await timer->async_wait(boost::asio::redirect_error(boost::asio::use_awaitable, ec));
  }
}

}  // namespace velmoran::async
