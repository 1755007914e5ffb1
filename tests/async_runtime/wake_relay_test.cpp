// The wake relay: what one thread hands over runs on the runtime's worker in
// order, hand-overs made while the worker is busy join the round it runs
// next, a steady hand-over allocates nothing on the handing thread, a
// wake-up that throws stops no other, and a runtime that has stopped runs
// nothing and keeps nothing alive.
#include "async_runtime/wake_relay.h"

#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <future>
#include <memory>
#include <mutex>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "support/eventually.h"
#include "utils/allocation_count.h"

namespace velmoran::async {
namespace {

using testing::eventually;
using Wakes = std::vector<std::function<void()>>;

TEST(WakeRelayTest, HandOversRunOnTheWorkerInOrderAndJoinTheNextRound) {
  RuntimeThread runtime = start_async_runtime();
  WakeRelay relay(runtime.handle);

  // The worker is held busy while three lists are handed over.
  std::promise<void> release;
  std::shared_future<void> released = release.get_future().share();
  runtime.handle.post([released] { released.wait(); });

  std::mutex mutex;
  std::vector<int> order;
  std::vector<std::thread::id> threads;
  const auto wake = [&](int n) {
    return [&, n] {
      std::lock_guard lock(mutex);
      order.push_back(n);
      threads.push_back(std::this_thread::get_id());
    };
  };
  Wakes wakes;
  int next = 0;
  for (int list = 0; list < 3; ++list) {
    for (int i = 0; i < 4; ++i) wakes.push_back(wake(next++));
    relay.run(wakes);
    EXPECT_TRUE(wakes.empty());
  }
  relay.run(wakes);  // nothing to hand over
  release.set_value();

  ASSERT_TRUE(eventually([&] {
    std::lock_guard lock(mutex);
    return order.size() == 12;
  }));
  // Handed over after the worker has gone idle again: a round of its own.
  wakes.push_back(wake(next++));
  relay.run(wakes);
  ASSERT_TRUE(eventually([&] {
    std::lock_guard lock(mutex);
    return order.size() == 13;
  }));

  std::lock_guard lock(mutex);
  for (int i = 0; i < 13; ++i) EXPECT_EQ(order[i], i);
  for (const std::thread::id id : threads) EXPECT_NE(id, std::this_thread::get_id());
  runtime.stop();
}

TEST(WakeRelayTest, ASteadyHandOverAllocatesNothingOnTheHandingThread) {
#ifndef VELMORAN_COUNTS_ALLOCATIONS
  GTEST_SKIP() << "this build does not count allocations";
#else
  RuntimeThread runtime = start_async_runtime();
  WakeRelay relay(runtime.handle);
  std::atomic<int> ran{0};
  Wakes wakes;
  // The wake-ups each capture one pointer: they fit in std::function itself.
  const auto round = [&] {
    const int before = ran.load();
    for (int i = 0; i < 16; ++i) wakes.push_back([&ran] { ran.fetch_add(1); });
    relay.run(wakes);
    return eventually([&] { return ran.load() == before + 16; });
  };
  // The lists the relay cycles through grow to their length once each.
  for (int i = 0; i < 5; ++i) ASSERT_TRUE(round());
  const auto start = utils::allocations_on_this_thread();
  ASSERT_TRUE(start.has_value());
  std::uint64_t during = 0;
  for (int i = 0; i < 20; ++i) {
    const auto before = *utils::allocations_on_this_thread();
    for (int w = 0; w < 16; ++w) wakes.push_back([&ran] { ran.fetch_add(1); });
    relay.run(wakes);
    during += *utils::allocations_on_this_thread() - before;
    const int expected = 16 * (6 + i);
    ASSERT_TRUE(eventually([&] { return ran.load() == expected; }));
  }
  EXPECT_EQ(during, 0u);
  runtime.stop();
#endif
}

// A wake-up that throws goes to the runtime as a failed task, which reports
// it; the others of its round still run, and so do later hand-overs.
TEST(WakeRelayTest, AThrowingWakeUpStopsNeitherItsRoundNorLaterOnes) {
  RuntimeThread runtime = start_async_runtime();
  WakeRelay relay(runtime.handle);
  std::atomic<int> ran{0};
  Wakes wakes;
  ::testing::internal::CaptureStderr();  // where a failed task is reported without the log
  wakes.push_back([] { throw std::runtime_error("wake-up failed"); });
  wakes.push_back([&ran] { ran.fetch_add(1); });
  relay.run(wakes);
  ASSERT_TRUE(eventually([&] { return ran.load() == 1; }));
  // The one worker reports the failed task before it runs the next one.
  wakes.push_back([&ran] { ran.fetch_add(1); });
  relay.run(wakes);
  const bool later_ran = eventually([&] { return ran.load() == 2; });
  const std::string reported = ::testing::internal::GetCapturedStderr();
  EXPECT_TRUE(later_ran);
  EXPECT_NE(reported.find("task failed: wake-up failed"), std::string::npos) << reported;
  runtime.stop();
}

TEST(WakeRelayTest, AStoppedRuntimeRunsNothingAndKeepsNothingAlive) {
  std::weak_ptr<int> kept;
  std::atomic<bool> ran{false};
  {
    RuntimeThread runtime = start_async_runtime();
    WakeRelay relay(runtime.handle);
    runtime.stop();
    auto token = std::make_shared<int>(1);
    kept = token;
    Wakes wakes;
    wakes.push_back([token, &ran] { ran = true; });
    token.reset();
    relay.run(wakes);
    EXPECT_TRUE(wakes.empty());
  }
  EXPECT_FALSE(ran.load());
  EXPECT_TRUE(kept.expired());
}

}  // namespace
}  // namespace velmoran::async
