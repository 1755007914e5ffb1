/*
 * Exercises the shared entity id counter through two free functions, one that sets it and one that
 * draws the next id. The tests share that counter, so each sets a known start before drawing. One
 * crosses the top of the 64-bit range on a single thread, the other draws from several threads at
 * once.
 */
#include "modules/id/id_counter.h"

#include "core/gameworld/log_capture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <thread>
#include <vector>

namespace velmoran::modules::id {
namespace id_counter_cases {

TEST(IdCounter, FirstIdsAndOverflow) {
  set_entity_id_counter_for_test(0);
  EXPECT_EQ(next_entity_id(), 1u);
  EXPECT_EQ(next_entity_id(), 2u);

  set_entity_id_counter_for_test(18446744073709551614ull);
  EXPECT_EQ(next_entity_id(), 18446744073709551615ull);
  // Opened after the last ordinary draw, so the text starts with the overflow line and its first
  // four characters are the level.
  testing::LogCapture capture;
  EXPECT_EQ(next_entity_id(), 9223372036854775807ull);  // halved, returned itself
  const std::string text = capture.text();
  EXPECT_NE(text.find("|velmoran::modules::id|ID is in overflow state, half it"), std::string::npos) << text;
  EXPECT_EQ(text.substr(0, 4), "warn") << text;
  EXPECT_EQ(next_entity_id(), 9223372036854775808ull);
}

TEST(IdCounter, ConcurrentCallersNeverShareAnId) {
  set_entity_id_counter_for_test(0);
  constexpr int kThreads = 4, kPerThread = 5000;
  std::vector<std::vector<std::uint64_t>> got(kThreads);
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([&, t] {
      for (int i = 0; i < kPerThread; ++i) got[t].push_back(next_entity_id());
    });
  }
  for (auto& th : threads) th.join();
  std::vector<std::uint64_t> all;
  for (auto& g : got) all.insert(all.end(), g.begin(), g.end());
  std::sort(all.begin(), all.end());
  EXPECT_EQ(std::adjacent_find(all.begin(), all.end()), all.end());
  EXPECT_EQ(all.front(), 1u);
  // 4 * 5000 = 20000 draws: without duplicates, a lowest id of 1 and a highest of 20000 also rule
  // out gaps.
  EXPECT_EQ(all.back(), static_cast<std::uint64_t>(kThreads * kPerThread));
}

}  // namespace id_counter_cases
}  // namespace velmoran::modules::id
