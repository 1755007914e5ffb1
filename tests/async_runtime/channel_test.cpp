#include "async_runtime/channel.h"

#include <gtest/gtest.h>

#include <boost/asio/co_spawn.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/strand.hpp>
#include <boost/asio/use_future.hpp>

#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "async_runtime/channel_asio.h"

namespace velmoran::async {
namespace {

TEST(ChannelTest, ItemsArriveInOrderThenEmptyThenClosedWhenEverySenderIsGone) {
  auto [tx, rx] = unbounded_channel<std::unique_ptr<int>>();
  Sender<std::unique_ptr<int>> copy = tx;
  EXPECT_FALSE(tx.send(std::make_unique<int>(1)).has_value());
  EXPECT_FALSE(copy.send(std::make_unique<int>(2)).has_value());

  auto first = rx.try_recv();
  ASSERT_TRUE(first.has_item());
  EXPECT_EQ(**first.item, 1);
  EXPECT_EQ(*rx.try_recv().item.value(), 2);
  EXPECT_EQ(rx.try_recv().status, RecvStatus::Empty);

  tx.reset();
  EXPECT_EQ(rx.try_recv().status, RecvStatus::Empty) << "a copy of the sender is still alive";
  copy.send(std::make_unique<int>(3));
  copy.reset();
  // Items queued before the last sender went are still delivered.
  EXPECT_EQ(*rx.try_recv().item.value(), 3);
  EXPECT_EQ(rx.try_recv().status, RecvStatus::Closed);
}

// The queue reuses its slots in a ring: items sent while the ring has wrapped
// round, and while it grows from there, still arrive oldest first, and the
// items left queued when the receiver goes are dropped with it.
TEST(ChannelTest, OrderHoldsAcrossTheRingsWrapAndGrowth) {
  auto [tx, rx] = unbounded_channel<std::unique_ptr<int>>();
  int next_sent = 0;
  int next_taken = 0;
  const auto send = [&](int n) {
    for (int i = 0; i < n; ++i) ASSERT_FALSE(tx.send(std::make_unique<int>(next_sent++)).has_value());
  };
  const auto take = [&](int n) {
    for (int i = 0; i < n; ++i) {
      auto got = rx.try_recv();
      ASSERT_TRUE(got.has_item()) << "item " << next_taken;
      EXPECT_EQ(**got.item, next_taken++);
    }
  };
  // A few a round, the ends passing the first ring's end many times, then
  // more at once than the ring holds while it has wrapped, twice over.
  for (int round = 0; round < 50; ++round) {
    send(3);
    take(2);
  }
  send(40);
  take(30);
  send(100);
  take(next_sent - next_taken);
  EXPECT_EQ(rx.try_recv().status, RecvStatus::Empty);

  auto held = std::make_shared<int>(7);
  auto [tx2, rx2] = unbounded_channel<std::shared_ptr<int>>();
  for (int i = 0; i < 5; ++i) tx2.send(held);
  EXPECT_EQ(held.use_count(), 6);
  rx2.reset();
  EXPECT_EQ(held.use_count(), 1) << "the queued items go with the receiver";
}

TEST(ChannelTest, SendFailsOnlyOnceTheReceiverIsGoneAndHandsTheItemBack) {
  auto [tx, rx] = unbounded_channel<std::string>();
  EXPECT_TRUE(tx.receiver_alive());
  EXPECT_FALSE(tx.send("queued").has_value());
  rx.reset();
  EXPECT_FALSE(tx.receiver_alive());
  auto back = tx.send("late");
  ASSERT_TRUE(back.has_value());
  EXPECT_EQ(*back, "late");
}

TEST(ChannelTest, WakerFiresOnceOnTheNextItemOrOnClose) {
  auto [tx, rx] = unbounded_channel<int>();
  int wakes = 0;
  EXPECT_FALSE(rx.wait_ready([&] { ++wakes; }));
  tx.send(7);
  tx.send(8);
  EXPECT_EQ(wakes, 1);
  EXPECT_TRUE(rx.wait_ready([&] { ++wakes; })) << "items are waiting";
  rx.try_recv();
  rx.try_recv();
  EXPECT_FALSE(rx.wait_ready([&] { ++wakes; }));
  tx.reset();
  EXPECT_EQ(wakes, 2);
  EXPECT_TRUE(rx.wait_ready([&] { ++wakes; })) << "closed counts as ready";
}

TEST(ChannelTest, DeferredSendHandsTheWakeToTheSenderOnceAndStillWakesOnClose) {
  auto [tx, rx] = unbounded_channel<int>();
  int wakes = 0;
  std::vector<std::function<void()>> deferred;
  EXPECT_FALSE(rx.wait_ready([&] { ++wakes; }));
  EXPECT_FALSE(tx.send_deferring_wake(1, deferred).has_value());
  EXPECT_FALSE(tx.send_deferring_wake(2, deferred).has_value());
  tx.send(3);
  EXPECT_EQ(wakes, 0) << "the wake is the sender's to run";
  ASSERT_EQ(deferred.size(), 1u) << "one wake for one wait, however many sends";
  deferred.front()();
  EXPECT_EQ(wakes, 1);
  for (int expected : {1, 2, 3}) EXPECT_EQ(rx.try_recv().item.value(), expected);

  // No wait registered: nothing to defer. A later wait is still woken by the close.
  deferred.clear();
  tx.send_deferring_wake(4, deferred);
  EXPECT_TRUE(deferred.empty());
  rx.try_recv();
  EXPECT_FALSE(rx.wait_ready([&] { ++wakes; }));
  tx.reset();
  EXPECT_EQ(wakes, 2);
}

TEST(ChannelTest, GivenBackItemsAreReusedByTheSendersUpToAFewAndDroppedWithTheReceiver) {
  auto [tx, rx] = unbounded_channel<std::vector<int>>();
  EXPECT_FALSE(tx.take_spare().has_value());
  std::vector<int> buffer(100, 7);
  const int* storage = buffer.data();
  rx.give_back(std::move(buffer));
  auto spare = tx.take_spare();
  ASSERT_TRUE(spare.has_value());
  EXPECT_EQ(spare->data(), storage) << "the same storage comes back";
  EXPECT_FALSE(tx.take_spare().has_value()) << "each spare is taken once";

  for (int i = 0; i < 10; ++i) rx.give_back(std::vector<int>(1, i));
  int kept = 0;
  while (tx.take_spare()) ++kept;
  EXPECT_EQ(kept, static_cast<int>(detail::ChannelCore<std::vector<int>>::kMaxSpares));

  rx.give_back(std::vector<int>(1));
  rx.reset();
  EXPECT_FALSE(tx.take_spare().has_value()) << "a gone receiver leaves no spares";
}

TEST(ChannelTest, AsyncReceiveTakesEveryItemFromManyThreadsThenSeesTheClose) {
  boost::asio::io_context io(4);
  auto [tx, rx] = unbounded_channel<int>();
  constexpr int kThreads = 4;
  constexpr int kPerThread = 2000;

  auto strand = boost::asio::make_strand(io);
  auto received = boost::asio::co_spawn(
      strand,
      [&rx = rx]() -> boost::asio::awaitable<long> {
        long sum = 0;
        for (;;) {
          auto result = co_await async_recv(rx);
          if (result.status == RecvStatus::Closed) co_return sum;
          sum += *result.item;
        }
      },
      boost::asio::use_future);

  std::vector<std::thread> runners;
  for (int i = 0; i < 2; ++i) runners.emplace_back([&] { io.run(); });
  std::vector<std::thread> producers;
  for (int t = 0; t < kThreads; ++t) {
    producers.emplace_back([sender = tx] {
      for (int i = 1; i <= kPerThread; ++i) {
        sender.send(i);
        if (i % 100 == 0) std::this_thread::yield();
      }
    });
  }
  tx.reset();
  for (auto& p : producers) p.join();
  EXPECT_EQ(received.get(), static_cast<long>(kThreads) * kPerThread * (kPerThread + 1) / 2);
  for (auto& r : runners) r.join();
}

}  // namespace
}  // namespace velmoran::async
