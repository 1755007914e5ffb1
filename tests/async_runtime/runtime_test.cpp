#include "async_runtime/runtime.h"

#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <chrono>
#include <condition_variable>
#include <mutex>

#include "async_runtime/runtime_asio.h"
#include "utils/panic.h"
#include "utils/thread_name.h"
#include "support/eventually.h"
#include "support/stack_overflow.h"

namespace velmoran {
namespace {

using namespace std::chrono_literals;
using testing::eventually;

TEST(RuntimeTest, TasksStartedInBlockOnKeepRunningAfterIt) {
  RuntimeThread runtime = start_async_runtime();
  std::atomic<int> ticks{0};
  std::atomic<bool> serving{true};
  std::string worker_name;
  std::mutex mutex;

  const int result = runtime.handle.block_on([&] {
    auto current = RuntimeHandle::current();
    EXPECT_TRUE(current.has_value());
    // A long-lived task, like a server accepting connections.
    current->post([&] {
      {
        std::lock_guard lock(mutex);
        worker_name = current_thread_name();
      }
      while (serving) {
        ++ticks;
        std::this_thread::sleep_for(1ms);
      }
    });
    return 42;
  });
  EXPECT_EQ(result, 42);
  EXPECT_FALSE(RuntimeHandle::current().has_value());

  const int seen = ticks.load();
  EXPECT_TRUE(eventually([&] { return ticks.load() > seen + 5; }));
  {
    std::lock_guard lock(mutex);
    EXPECT_EQ(worker_name, kRuntimeWorkerName);
  }
  serving = false;
  runtime.stop();
}

TEST(RuntimeTest, CoroutinesBlockOnTheRuntime) {
  RuntimeThread runtime = start_async_runtime();
  auto operation = []() -> boost::asio::awaitable<std::string> { co_return current_thread_name(); };
  EXPECT_EQ(block_on_awaitable(runtime.handle, operation()), kRuntimeWorkerName);
  runtime.stop();
}

TEST(RuntimeTest, OwningThreadCarriesTheRuntimeName) {
  RuntimeThread runtime = start_async_runtime();
  char name[32] = {};
  pthread_getname_np(runtime.join_handle.native_handle(), name, sizeof name);
  // "velmoran-runtime" is cut to the system's 15 bytes.
  EXPECT_EQ(std::string(name), std::string(kRuntimeThreadName.substr(0, 15)));
  runtime.stop();
}

TEST(RuntimeTest, DroppingWithoutStopShutsDownDespiteStuckWork) {
  // Shared with the stuck task, which the runtime leaves running on its
  // detached worker: the flags must outlive this test's frame.
  struct Flags {
    std::atomic<bool> release{false};
    std::atomic<bool> started{false};
  };
  auto flags = std::make_shared<Flags>();
  {
    RuntimeThread runtime = start_async_runtime();
    runtime.handle.post([flags] {
      flags->started = true;
      while (!flags->release) std::this_thread::sleep_for(5ms);
    });
    ASSERT_TRUE(eventually([&] { return flags->started.load(); }));
    // The destructor drops the stop sender unsignalled; the owning thread
    // reports it and gives the stuck task the shutdown timeout, then returns.
  }
  flags->release = true;
}

using velmoran::testing::overflow_stack;

TEST(RuntimeDeathTest, StackOverflowInATaskIsReportedLikeAPanic) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(
      {
        install_panic_hook();
        RuntimeThread runtime = start_async_runtime();
        runtime.handle.post([] { overflow_stack(0); });
        std::this_thread::sleep_for(30s);
      },
      ::testing::ExitedWithCode(kPanicExitStatus), "thread 'velmoran-worker' panicked at 'fatal signal SIGSEGV");
}

}  // namespace
}  // namespace velmoran
