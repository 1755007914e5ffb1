#pragma once
// Boost.Asio access to the runtime, for network code only.
#include <boost/asio/awaitable.hpp>
#include <boost/asio/co_spawn.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/use_future.hpp>

#include "async_runtime/runtime.h"

namespace velmoran {

// The I/O context the runtime's workers run.
boost::asio::io_context& io_context(const RuntimeHandle& handle);

// Runs a coroutine on the runtime and blocks the calling thread until it
// completes; its result (or exception) is handed back.
template <class T>
T block_on_awaitable(const RuntimeHandle& handle, boost::asio::awaitable<T> operation) {
  auto future = boost::asio::co_spawn(io_context(handle), std::move(operation), boost::asio::use_future);
  return future.get();
}

}  // namespace velmoran
