/*
 * Checks a channel that keeps one stored run of events for several readers, each with its own
 * position in it. A reader gets what was written after it registered, and reading moves only its
 * own position. Events that all readers have passed can be dropped, so the slowest reader decides
 * how much stays stored.
 */
#include <gtest/gtest.h>

#include <vector>

#include "core/ecs/event_channel.h"

namespace velmoran::ecs {
namespace {

// Reading advances r, so a second call without a write in between gives an empty vector. The
// events are copied out, so the result does not depend on the channel afterwards.
std::vector<int> read(EventChannel<int>& c, ReaderId r) {
  auto s = c.read(r);
  return {s.begin(), s.end()};
}

TEST(EventChannel, ReadersSeeEventsWrittenAfterRegistrationOnceInOrder) {
  EventChannel<int> c;
  c.write(0);  // nobody listens: dropped
  EXPECT_EQ(c.stored(), 0u);
  ReaderId a = c.register_reader();
  c.write(1);
  c.write(2);
  ReaderId b = c.register_reader();
  c.write(3);
  EXPECT_EQ(c.pending(a), 3u);
  EXPECT_EQ(c.pending(b), 1u);
  EXPECT_EQ(read(c, a), (std::vector<int>{1, 2, 3}));
  EXPECT_EQ(read(c, a), std::vector<int>{});
  c.write(4);
  EXPECT_EQ(read(c, b), (std::vector<int>{3, 4}));
  EXPECT_EQ(read(c, a), (std::vector<int>{4}));
}

TEST(EventChannel, ReadPrefixIsDroppedSlowReaderKeepsItsEvents) {
  EventChannel<int> c;
  ReaderId fast = c.register_reader();
  ReaderId slow = c.register_reader();
  std::vector<int> slow_seen;
  for (int round = 0; round < 50; ++round) {
    for (int i = 0; i < 100; ++i) c.write(round * 100 + i);
    EXPECT_EQ(read(c, fast).size(), 100u);
    // The slow reader reads once in ten rounds of 100 writes, so its backlog peaks at 1000 events,
    // which is the bound checked below.
    if (round % 10 == 9) {
      for (int v : read(c, slow)) slow_seen.push_back(v);
    }
    c.trim();
    EXPECT_LE(c.stored(), 1000u);
  }
  ASSERT_EQ(slow_seen.size(), 5000u);
  for (int i = 0; i < 5000; ++i) ASSERT_EQ(slow_seen[i], i);
  c.trim();
  EXPECT_EQ(c.stored(), 0u);

  c.unregister_reader(slow);
  EXPECT_FALSE(slow.valid());
  for (int i = 0; i < 10000; ++i) {
    c.write(i);
    // No trim is called in this loop, so writing itself has to reclaim the space of events already
    // read.
    if (i % 100 == 99) read(c, fast);
  }
  EXPECT_LT(c.stored(), 4096u);  // compaction before growth: bounded by the peak backlog, not by all writes
}

TEST(EventChannel, FreedReaderSlotIsReusedAndStartsAtTheEnd) {
  EventChannel<int> c;
  ReaderId a = c.register_reader();
  c.write(1);
  c.unregister_reader(a);
  EXPECT_FALSE(c.has_readers());
  ReaderId b = c.register_reader();
  // Event 1 was written for the former reader; the new one must not inherit that position.
  EXPECT_EQ(c.pending(b), 0u);
  c.write(2);
  EXPECT_EQ(read(c, b), (std::vector<int>{2}));
}

}  // namespace
}  // namespace velmoran::ecs
