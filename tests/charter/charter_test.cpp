#include "charter/charter.h"

#include <gtest/gtest.h>

#include <limits>
#include <vector>

namespace velmoran::charter {
namespace {

using namespace std::chrono_literals;

// A wall clock the test moves by hand, starting at a fixed Unix time.
struct FakeWall {
  std::chrono::system_clock::time_point now{std::chrono::seconds(1'700'000'000)};
  WallClock clock() {
    return [this] { return now; };
  }
};

TEST(Charter, RollClosesOnlyWhenTheIntervalHasPassed) {
  FakeWall wall;
  auto chart = charter_new(10s, 240, wall.clock());
  charter_add(chart, "a", 3);

  struct Case { std::chrono::nanoseconds advance; std::size_t frames_after; };
  const Case cases[] = {
      {9s, 0},                 // short of the interval: nothing closes
      {999'999'999ns, 0},      // one nanosecond short
      {1ns, 1},                // exactly the interval rolls
      {5s, 1},                 // next frame counts from the roll, not the boundary
      {4s, 1},
      {1s, 2},
  };
  for (const auto& c : cases) {
    wall.now += c.advance;
    charter_tick(chart);
    EXPECT_EQ(chart->chart.frames.size(), c.frames_after);
  }
  const auto& first = chart->chart.frames.front();
  EXPECT_EQ(first.frame.data.at("a"), 3);
  EXPECT_EQ(first.timestamp, 1'700'000'010u);
  // A chart nobody wrote to still closes its frames, with empty data.
  EXPECT_TRUE(chart->chart.frames.back().frame.data.empty());
  EXPECT_TRUE(chart->chart.current.empty());
}

TEST(Charter, TwoRollsWithinOneIntervalCloseOneFrame) {
  FakeWall wall;
  auto chart = charter_new(10s, 240, wall.clock());
  wall.now += 10s;
  charter_tick(chart);
  charter_tick(chart);
  EXPECT_EQ(chart->chart.frames.size(), 1u);
}

TEST(Charter, HistoryKeepsAtMostMaxFramesOldestDroppedFirst) {
  FakeWall wall;
  auto chart = charter_new(30s, 240, wall.clock());
  for (int i = 0; i < 245; ++i) {
    charter_set(chart, "tick", i);
    wall.now += 30s;
    charter_tick(chart);
  }
  ASSERT_EQ(chart->chart.frames.size(), 240u);
  EXPECT_EQ(chart->chart.frames.front().frame.data.at("tick"), 5);
  EXPECT_EQ(chart->chart.frames.back().frame.data.at("tick"), 244);
  // The snapshot adds the open frame: 241 elements.
  const std::string snap = charter_snapshot(chart);
  std::size_t elements = 0;
  for (std::size_t pos = 0; (pos = snap.find("{\"frame\"", pos)) != std::string::npos; ++pos) ++elements;
  EXPECT_EQ(elements, 241u);
}

TEST(Charter, CountersAddSetAndWrap) {
  FakeWall wall;
  auto chart = charter_new(10s, 240, wall.clock());
  charter_add(chart, "zero", 0);
  charter_set(chart, "mixed", 7);
  charter_add(chart, "mixed", 5);
  charter_set(chart, "wrap", std::numeric_limits<std::int64_t>::max());
  charter_add(chart, "wrap", 1);
  const auto& cur = chart->chart.current;
  EXPECT_EQ(cur.at("zero"), 0);  // present with 0, not absent
  EXPECT_EQ(cur.at("mixed"), 12);
  EXPECT_EQ(cur.at("wrap"), std::numeric_limits<std::int64_t>::min());
}

TEST(Charter, NewKeysBeyondTheCapCountUnderTheOverflowKeyUntilTheFrameCloses) {
  FakeWall wall;
  auto chart = charter_new(10s, 240, wall.clock());
  chart->chart.max_keys = 3;
  for (const char* key : {"a", "b", "c"}) charter_add(chart, key, 1);
  charter_add(chart, "d", 5);
  charter_add(chart, "e", 2);
  charter_add(chart, "a", 10);  // a known key still counts under itself
  const auto& cur = chart->chart.current;
  EXPECT_EQ(cur.size(), 4u);
  EXPECT_EQ(cur.at("a"), 11);
  EXPECT_EQ(cur.at(std::string(kOverflowKey)), 7);
  EXPECT_FALSE(cur.contains("d"));

  // The next frame has room again.
  wall.now += 10s;
  charter_tick(chart);
  charter_add(chart, "d", 1);
  EXPECT_EQ(chart->chart.current.at("d"), 1);
  EXPECT_EQ(chart->chart.frames.back().frame.data.at(std::string(kOverflowKey)), 7);
}

TEST(Charter, SnapshotTexts) {
  FakeWall wall;
  auto chart = charter_new(10s, 240, wall.clock());
  // Before the first roll: one element, the open frame, stamped now.
  EXPECT_EQ(charter_snapshot(chart), R"([{"frame":{"data":{}},"timestamp":1700000000}])");

  charter_add(chart, "q\"b\\s\n\x01", -4);
  wall.now += 10s;
  charter_tick(chart);
  wall.now += 2s;
  EXPECT_EQ(charter_snapshot(chart),
            R"([{"frame":{"data":{"q\"b\\s\n\u0001":-4}},"timestamp":1700000010},)"
            R"({"frame":{"data":{}},"timestamp":1700000012}])");
}

TEST(Charter, ClockSetBackRestartsTheIntervalAndKeepsCounting) {
  FakeWall wall;
  auto chart = charter_new(10s, 240, wall.clock());
  charter_add(chart, "a", 1);
  wall.now -= 60s;
  charter_tick(chart);
  EXPECT_TRUE(chart->chart.frames.empty());
  wall.now += 10s;
  charter_tick(chart);
  ASSERT_EQ(chart->chart.frames.size(), 1u);
  EXPECT_EQ(chart->chart.frames.front().frame.data.at("a"), 1);
}

// A writer must give the frames that plain adds and sets give, across
// rolls (its counters belong to the frame they were found in), the overflow
// key and a forget that gives slots new keys.
TEST(Charter, WriterKeepsInStepWithPlainAddsAcrossRolls) {
  struct Step {
    enum Kind { add, set, roll, forget } kind;
    std::size_t slot = 0;
    const char* key = "";
    std::int64_t n = 0;
  };
  const std::vector<Step> steps = {
      {Step::add, 0, "a", 1},  {Step::add, 1, "b", 0},  {Step::set, 2, "m", 7},  {Step::add, 0, "a", 2},
      {Step::add, 3, "c", 4},  {Step::add, 4, "d", 5},  {Step::add, 4, "d", 1},  {Step::roll},
      {Step::add, 0, "a", 3},  {Step::set, 2, "m", 9},  {Step::add, 4, "d", 2},  {Step::roll},
      {Step::forget},          {Step::add, 0, "d", 6},  {Step::add, 1, "a", 1},  {Step::add, 0, "d", 1},
      {Step::set, 2, "m", 1},  {Step::roll},
  };
  FakeWall wall;
  auto plain = charter_new(10s, 240, wall.clock());
  auto written = charter_new(10s, 240, wall.clock());
  plain->chart.max_keys = written->chart.max_keys = 4;
  ChartWriter writer;
  for (const Step& step : steps) {
    switch (step.kind) {
      case Step::add:
        charter_add(plain, step.key, step.n);
        writer.add(written->chart, step.slot, step.key, step.n);
        break;
      case Step::set:
        charter_set(plain, step.key, step.n);
        writer.set(written->chart, step.slot, step.key, step.n);
        break;
      case Step::roll:
        wall.now += 10s;
        charter_tick(plain);
        charter_tick(written);
        break;
      case Step::forget:
        writer.forget();
        break;
    }
    ASSERT_EQ(written->chart.current, plain->chart.current);
  }
  ASSERT_EQ(written->chart.frames.size(), 3u);
  EXPECT_EQ(charter_snapshot(written), charter_snapshot(plain));
  EXPECT_EQ(written->chart.frames[0].frame.data.at(std::string(kOverflowKey)), 6);
}

// A writer with a unit (1,000 here) counts each frame's summed amounts in
// whole units: amounts under a unit add up, the rest under a unit is not
// carried into the next frame, and a set value gains only whole units.
TEST(Charter, WriterWithAUnitConvertsEachFramesSum) {
  struct Step {
    enum Kind { add, set, roll } kind;
    std::size_t slot = 0;
    const char* key = "";
    std::int64_t n = 0;
    std::int64_t counter = 0;  // the key's counter in the open frame afterwards
  };
  const std::vector<Step> steps = {
      {Step::add, 0, "a", 400, 0},   {Step::add, 0, "a", 400, 0},   {Step::add, 0, "a", 400, 1},
      {Step::add, 0, "a", 2'500, 3}, {Step::add, 1, "b", 999, 0},   {Step::roll},
      {Step::add, 0, "a", 900, 0},   {Step::add, 0, "a", 100, 1},   {Step::set, 2, "m", 5, 5},
      {Step::add, 2, "m", 700, 5},   {Step::add, 2, "m", 800, 6},   {Step::add, 1, "b", -1'500, -2},
      {Step::add, 1, "b", 1'600, 0}, {Step::roll},
  };
  FakeWall wall;
  auto chart = charter_new(10s, 240, wall.clock());
  ChartWriter writer(1'000);
  std::size_t at = 0;
  for (const Step& step : steps) {
    SCOPED_TRACE(at++);
    switch (step.kind) {
      case Step::add:
        if (!writer.add_known(chart->chart, step.slot, step.n)) writer.add(chart->chart, step.slot, step.key, step.n);
        break;
      case Step::set:
        writer.set(chart->chart, step.slot, step.key, step.n);
        break;
      case Step::roll:
        wall.now += 10s;
        charter_tick(chart);
        continue;
    }
    EXPECT_EQ(chart->chart.current.at(step.key), step.counter);
  }
  ASSERT_EQ(chart->chart.frames.size(), 2u);
  EXPECT_EQ(chart->chart.frames[0].frame.data, (ChartCounters{{"a", 3}, {"b", 0}}));
  EXPECT_EQ(chart->chart.frames[1].frame.data, (ChartCounters{{"a", 1}, {"m", 6}, {"b", 0}}));
}

}  // namespace
}  // namespace velmoran::charter
