#include "core/gameworld/game_loop.h"

#include <gtest/gtest.h>

#include <csignal>
#include <cmath>
#include <functional>
#include <mutex>
#include <limits>
#include <string>
#include <thread>
#include <vector>

#include "core/ecs/dispatcher.h"
#include "core/gameworld/log_capture.h"

namespace velmoran::core::gameworld {
namespace game_loop_cases {

using namespace std::chrono_literals;
using std::chrono::nanoseconds;

// A monotonic clock moved only by sleeps and by the simulated work of a tick.
class FakeLoopClock final : public LoopClock {
 public:
  time_point t{std::chrono::seconds(1000)};
  std::vector<nanoseconds> sleeps;
  int yields = 0;

  time_point now() override { return t; }
  void sleep_until(time_point deadline) override {
    sleeps.push_back(deadline - t);
    if (deadline > t) t = deadline;
  }
  void yield() override { ++yields; }
};

// How long the systems of the next ticks "work": each run moves the fake clock.
struct SimulatedWork {
  FakeLoopClock* clock = nullptr;
  std::vector<nanoseconds> per_tick;  // consumed front to back; zero when exhausted
  std::size_t next = 0;
};

struct WorkSystem {
  static constexpr std::string_view name = "work";
  using Writes = ecs::Types<SimulatedWork, PerfStatistics>;
  void run(ecs::World& world) {
    auto& work = world.fetch_mut<SimulatedWork>();
    const nanoseconds w = work.next < work.per_tick.size() ? work.per_tick[work.next] : 0ns;
    ++work.next;
    work.clock->t += w;
    record_system_time(world.fetch_mut<PerfStatistics>(), TimingRecord{"WorkSystem", std::uint64_t(w.count())});
  }
};

struct LoopFixture {
  FakeLoopClock clock;
  GameWorld game;

  explicit LoopFixture(std::vector<nanoseconds> work, float period = 0.0625f) {
    game.world = std::make_shared<WorldCell>();
    game.charts = create_status_charts();
    ecs::World& w = game.world->world;
    w.insert_resource(TimeStep{period, period});
    w.insert_resource(Time{});
    w.insert_resource(PerfStatistics{});
    w.insert_resource(MemoryStatistics{});
    w.insert_resource(Health{});
    w.insert_resource(FrameDropStatistics{});
    w.insert_resource(ScriptExecutionQueue{});
    w.insert_resource(SimulatedWork{&clock, std::move(work)});
    ecs::DispatcherBuilder builder;
    builder.add(WorkSystem{});
    game.dispatcher = builder.build(1);
    game.dispatcher.setup(w);
  }
  ecs::World& world() { return game.world->world; }
};

TEST(GameLoop, SleepsTheRestOfThePeriodOrOnlyYields) {
  // A period of 62.5 ms is exact as a 32-bit float; 1/20 s as a float is 50.000001 ms.
  struct Case { const char* name; float period; nanoseconds work; nanoseconds expected_sleep; int expected_yields; };
  const Case cases[] = {
      {"20 ms at 20 fps sleeps the other 30", 0.05f, 20ms, nanoseconds(30'000'001), 0},
      {"20 ms of 62.5 sleeps 42.5", 0.0625f, 20ms, 42'500us, 0},
      {"no work sleeps the full period", 0.0625f, 0ms, 62'500us, 0},
      {"work equal to the period yields once", 0.0625f, 62'500us, 0ms, 1},
      {"late tick yields once", 0.0625f, 80ms, 0ms, 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    LoopFixture f({c.work, 0ms}, c.period);
    GameLoop loop(f.game, f.clock);
    loop.tick();  // first tick: full period, then the work
    ASSERT_EQ(f.clock.sleeps.size(), 1u);
    EXPECT_EQ(f.clock.sleeps[0], frame_period(c.period, 0ns));
    EXPECT_EQ(loop.last_work(), c.work);
    loop.tick();
    EXPECT_EQ(f.clock.yields, c.expected_yields);
    if (c.expected_yields == 0) {
      ASSERT_EQ(f.clock.sleeps.size(), 2u);
      EXPECT_EQ(f.clock.sleeps[1], c.expected_sleep);
    } else {
      EXPECT_EQ(f.clock.sleeps.size(), 1u);
    }
  }
}

TEST(GameLoop, TimeCountsRealTimeBetweenTickStarts) {
  LoopFixture f({30ms, 80ms, 0ms}, 0.0625f);
  GameLoop loop(f.game, f.clock);
  f.clock.t += 7ms;  // time between entering the loop and the first tick
  loop.tick();       // the full period is slept after that: 69.5 since entering
  EXPECT_DOUBLE_EQ(f.world().fetch<Time>().delta, 0.0695);
  loop.tick();  // slept 32.5 after 30 of work: 62.5 since the first tick start
  EXPECT_DOUBLE_EQ(f.world().fetch<Time>().delta, 0.0625);
  loop.tick();  // 80 of work, no sleep: no catch-up, delta is the real 80
  EXPECT_DOUBLE_EQ(f.world().fetch<Time>().delta, 0.08);
  EXPECT_NEAR(f.world().fetch<Time>().total, 0.212, 1e-12);
}

TEST(GameLoop, FrameDropsAndHealthByWholeMilliseconds) {
  struct Case { nanoseconds work; std::int32_t health_ms; std::uint64_t drops; };
  const Case cases[] = {
      {65ms, 65, 0},
      {66ms, 66, 1},
      {nanoseconds(65'900'000), 65, 0},
      {100ms, 100, 1},
      {nanoseconds(100'900'000), 100, 1},
      {101ms, 101, 1},
      {nanoseconds(900'000), 0, 0},
  };
  for (const auto& c : cases) {
    LoopFixture f({c.work});
    GameLoop loop(f.game, f.clock);
    loop.tick();
    const auto& health = f.world().fetch<Health>().ticks_ms;
    ASSERT_EQ(health.size(), 1u);
    EXPECT_EQ(health.back(), c.health_ms) << c.work.count();
    EXPECT_EQ(f.world().fetch<FrameDropStatistics>().count, c.drops) << c.work.count();
  }
}

TEST(GameLoop, SlowUpdateLineAboveHundredWholeMilliseconds) {
  struct Case { nanoseconds work; bool logged; };
  const Case cases[] = {{100ms, false}, {nanoseconds(100'900'000), false}, {101ms, true}};
  for (const auto& c : cases) {
    testing::LogCapture capture;
    LoopFixture f({c.work});
    GameLoop loop(f.game, f.clock);
    loop.tick();
    const bool logged = capture.text().find("trace|velmoran::core::gameworld|Update took: 101ms") != std::string::npos;
    EXPECT_EQ(logged, c.logged) << c.work.count() << "\n" << capture.text();
  }
}

// The frame statistics line of each closed window, as the load benchmark reads it.
std::vector<std::string> frame_lines(const std::string& log_text) {
  std::vector<std::string> lines;
  const std::string head = "debug|velmoran::core::gameworld::frames|Frame statistics {";
  for (std::size_t at = log_text.find(head); at != std::string::npos; at = log_text.find(head, at + 1)) {
    const std::size_t json = at + head.size() - 1;
    lines.push_back(log_text.substr(json, log_text.find('\n', at) - json));
  }
  return lines;
}

TEST(GameLoop, FrameStatisticsLineClosesEveryFiveSecondsOfTicks) {
  // One tick a second: ticks 1 to 5 make the first window, 6 to 10 the second.
  std::vector<nanoseconds> work = {1500us, 70ms, 250us, 2ms, nanoseconds(3'000'999), 1ms, 1ms, 1ms, 1ms, 66ms, 5ms};
  testing::LogCapture capture;
  LoopFixture f(work, 1.0f);
  GameLoop loop(f.game, f.clock);
  for (int i = 0; i < 11; ++i) loop.tick();
  const auto lines = frame_lines(capture.text());
  ASSERT_EQ(lines.size(), 2u) << capture.text();
  // The line that tells the load benchmark the loop has been entered.
  EXPECT_NE(capture.text().find("debug|velmoran::core::gameworld::frames|Frame statistics every 5 s from the first tick"),
            std::string::npos);
  EXPECT_TRUE(lines[0].starts_with(R"({"ticks":5,"frame_drops":1,"work_us":[1500,70000,250,2000,3000],"systems_us":{)"))
      << lines[0];
  EXPECT_NE(lines[0].find(R"("WorkSystem":76750)"), std::string::npos) << lines[0];
  EXPECT_NE(lines[0].find(R"("setup":)"), std::string::npos) << lines[0];
  EXPECT_TRUE(lines[1].starts_with(R"({"ticks":5,"frame_drops":1,"work_us":[1000,1000,1000,1000,66000],)")) << lines[1];
  EXPECT_NE(lines[1].find(R"("WorkSystem":70000)"), std::string::npos) << lines[1];
}

TEST(GameLoop, NoFrameStatisticsBelowDebugLevel) {
  testing::LogCapture capture(log::Level::info);
  LoopFixture f({}, 1.0f);
  GameLoop loop(f.game, f.clock);
  for (int i = 0; i < 11; ++i) loop.tick();
  EXPECT_EQ(capture.text().find("Frame statistics"), std::string::npos) << capture.text();
}

TEST(GameLoop, HealthKeepsTheLastHundredTicks) {
  std::vector<nanoseconds> work;
  for (int i = 1; i <= 101; ++i) work.push_back(std::chrono::milliseconds(i));
  LoopFixture f(work, 1.0f);
  GameLoop loop(f.game, f.clock);
  for (int i = 0; i < 101; ++i) loop.tick();
  const auto& health = f.world().fetch<Health>().ticks_ms;
  ASSERT_EQ(health.size(), 100u);
  EXPECT_EQ(health.front(), 2);
  EXPECT_EQ(health.back(), 101);
}

TEST(GameLoop, PerfStatisticsFeedTheChartAndAreClearedEachTick) {
  LoopFixture f({3ms, 0ms});
  GameLoop loop(f.game, f.clock);
  loop.tick();
  loop.tick();
  EXPECT_TRUE(f.world().fetch<PerfStatistics>().records.empty());
  const auto& current = f.game.charts.performance->chart.current;
  EXPECT_EQ(current.at("WorkSystem"), 3);  // summed over the interval: 3 + 0
  EXPECT_EQ(current.at("setup"), 0);       // a phase under a millisecond is present with 0
}

// The chart sums each timer's nanoseconds and converts the frame's sum to
// milliseconds: times under a millisecond add up instead of reading 0.
TEST(GameLoop, PerformanceChartSumsNanosecondsBeforeConvertingToMilliseconds) {
  const struct {
    const char* what;
    nanoseconds each;
    int ticks;
    std::int64_t ms;
  } cases[] = {
      {"0.9 ms a tick over a 10-second frame", 900us, 200, 180},
      {"under a millisecond in all", 300us, 3, 0},
      {"1.5 ms a tick", 1500us, 3, 4},
      {"whole milliseconds", 2ms, 5, 10},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    LoopFixture f(std::vector<nanoseconds>(static_cast<std::size_t>(c.ticks), c.each));
    GameLoop loop(f.game, f.clock);
    for (int i = 0; i < c.ticks; ++i) loop.tick();
    EXPECT_EQ(f.game.charts.performance->chart.current.at("WorkSystem"), c.ms);
  }
}

TEST(GameLoop, MemoryRecordersFeedTheMemoryChart) {
  LoopFixture f({0ms});
  int calls = 0;
  f.game.memory_recorders.push_back([&calls](const ecs::World&, MemoryStatistics& stats) {
    stats.counts["tags:count"] = ++calls;
  });
  GameLoop loop(f.game, f.clock);
  loop.tick();
  loop.tick();
  EXPECT_EQ(f.game.charts.memory->chart.current.at("tags:count"), 2);  // the last value, not a sum
}

TEST(GameLoop, MaintenanceStepsSeeTheMaintainedWorldBeforeTheRecordersRun) {
  LoopFixture f({0ms});
  const ecs::Entity e = f.world().create_entity();
  f.world().delete_entity(e);  // dies at the tick's maintenance
  std::vector<std::string> order;
  f.game.after_maintain.push_back([&](ecs::World& w) { order.push_back(w.is_alive(e) ? "alive" : "maintained"); });
  f.game.memory_recorders.push_back([&](const ecs::World&, MemoryStatistics&) { order.push_back("recorded"); });
  GameLoop loop(f.game, f.clock);
  loop.tick();
  EXPECT_EQ(order, (std::vector<std::string>{"maintained", "recorded"}));
}

TEST(GameLoop, DeferredClosuresRunNewestFirstAndLateOnesWaitATick) {
  LoopFixture f({0ms, 0ms});
  std::vector<std::string> order;
  const auto& queue = f.world().fetch<ScriptExecutionQueue>();
  queue.push([&](SharedWorld) { order.push_back("first"); });
  queue.push([&](SharedWorld world) {
    order.push_back("second");
    // Queued while the list runs: stays for the next tick.
    world->world.fetch<ScriptExecutionQueue>().push([&](SharedWorld) { order.push_back("next tick"); });
  });
  queue.push([&](SharedWorld world) {
    std::lock_guard guard(world->lock);  // the loop does not hold the world lock here
    order.push_back("third");
  });
  GameLoop loop(f.game, f.clock);
  loop.tick();
  EXPECT_EQ(order, (std::vector<std::string>{"third", "second", "first"}));
  loop.tick();
  EXPECT_EQ(order.back(), "next tick");
  EXPECT_EQ(order.size(), 4u);
}

TEST(GameLoop, PeriodChangeAppliesFromTheNextSleep) {
  LoopFixture f({10ms, 10ms, 10ms});
  GameLoop loop(f.game, f.clock);
  loop.tick();
  f.world().fetch_mut<TimeStep>().period = 0.125f;  // as an administrator command during tick N
  loop.tick();
  EXPECT_EQ(f.clock.sleeps.back(), 115ms);
  f.world().fetch_mut<TimeStep>().period = 0.0f;  // not a usable period: the previous one stays
  loop.tick();
  EXPECT_EQ(f.clock.sleeps.back(), 115ms);
  f.world().fetch_mut<TimeStep>().period = std::numeric_limits<float>::quiet_NaN();
  loop.tick();
  EXPECT_EQ(f.clock.sleeps.back(), 115ms);
}

TEST(GameLoop, ShutdownNoticeEndsTheTickWithShutdown) {
  LoopFixture f({0ms, 0ms});
  GameLoop loop(f.game, f.clock);
  EXPECT_EQ(loop.tick(), TickOutcome::running);
  f.game.shutdown.send();
  testing::LogCapture capture;
  EXPECT_EQ(loop.tick(), TickOutcome::shutdown);
  EXPECT_NE(capture.text().find("error|velmoran::core::gameworld|Can't connect to the relay servers, try again later."),
            std::string::npos);
  EXPECT_TRUE(f.world().fetch<PerfStatistics>().records.empty());  // the tick finished its measurement
}

// The operator's stop: the tick that sees the request runs the world steps
// first, in order and under the world lock, then the other termination steps
// last-registered-first, without the world lock (a step may lock the world
// itself), once only, and reports the signal.
TEST(GameLoop, TerminationRequestRunsTheWorldStepsThenTheStepsInReverseWithoutTheLock) {
  LoopFixture f({0ms, 0ms, 0ms});
  std::vector<std::string> ran;
  std::vector<std::function<void()>> steps;
  for (const char* name : {"first", "second", "third"}) {
    steps.push_back([&f, &ran, name] {
      std::unique_lock lock(f.game.world->lock, std::try_to_lock);
      ran.push_back(std::string(name) + (lock.owns_lock() ? "" : " (world locked)"));
    });
  }
  std::vector<std::function<void(ecs::World&)>> world_steps;
  for (const char* name : {"world 1", "world 2"}) {
    world_steps.push_back([&f, &ran, name](ecs::World& world) {
      // Asked from another thread: this one holds the lock, if anyone does.
      bool locked = false;
      std::thread([&] { locked = !std::unique_lock(f.game.world->lock, std::try_to_lock).owns_lock(); }).join();
      ran.push_back(std::string(name) + (locked ? "" : " (world unlocked)") +
                    (&world == &f.world() ? "" : " (another world)"));
    });
  }
  f.world().insert_resource(TerminationSteps{std::move(steps), std::move(world_steps)});
  GameLoop loop(f.game, f.clock);
  EXPECT_EQ(loop.tick(), TickOutcome::running);
  EXPECT_TRUE(ran.empty());

  f.game.termination.request(SIGTERM);
  f.game.termination.request(SIGINT);  // a later signal does not replace the first
  testing::LogCapture capture;
  EXPECT_EQ(loop.tick(), TickOutcome::terminated);
  EXPECT_EQ(ran, (std::vector<std::string>{"world 1", "world 2", "third", "second", "first"}));
  EXPECT_EQ(loop.termination_signal(), SIGTERM);
  EXPECT_EQ(f.world().fetch<SimulatedWork>().next, 2u);  // the tick itself ran in full first
  EXPECT_NE(capture.text().find("info|velmoran::core::gameworld|Running 5 termination steps"), std::string::npos);

  ran.clear();
  EXPECT_EQ(loop.tick(), TickOutcome::terminated);
  EXPECT_TRUE(ran.empty()) << "steps run once";
}

TEST(GameLoop, ScriptHooksRunAfterTheClosuresWithTheTickTime) {
  struct Hooks final : ScriptCallHooks {
    std::vector<std::string>* log;
    void take_due_calls(ecs::World& world, double now) override {
      log->push_back("take " + std::to_string(static_cast<int>(std::lround(now * 1000))));
    }
    void run_taken_calls() override { log->push_back("run"); }
  };
  LoopFixture f({0ms});
  std::vector<std::string> log;
  auto hooks = std::make_unique<Hooks>();
  hooks->log = &log;
  f.game.script_calls = std::move(hooks);
  f.world().fetch<ScriptExecutionQueue>().push([&](SharedWorld) { log.push_back("closure"); });
  GameLoop loop(f.game, f.clock);
  loop.tick();
  EXPECT_EQ(log, (std::vector<std::string>{"closure", "take 63", "run"}));
}

TEST(SplitDueScriptMessages, DueIncludesEqualAndNaNAndKeepsOrder) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  std::vector<std::pair<double, std::string>> timed = {{5.0, "later"}, {2.0, "equal"}, {nan, "nan"},
                                                       {1.0, "earlier"}, {9.0, "much later"}};
  auto split = split_due_script_messages(std::move(timed), 2.0);
  ASSERT_EQ(split.due.size(), 3u);
  EXPECT_EQ(split.due[0].second, "equal");
  EXPECT_EQ(split.due[1].second, "nan");
  EXPECT_EQ(split.due[2].second, "earlier");
  ASSERT_EQ(split.waiting.size(), 2u);
  EXPECT_EQ(split.waiting[0].second, "later");
  EXPECT_EQ(split.waiting[1].second, "much later");
}

TEST(FramePeriod, RoundsToNanosecondsAndRejectsUnusableValues) {
  EXPECT_EQ(frame_period(0.05f, 1ns), nanoseconds(50'000'001));  // 0.05f is 0.0500000007...
  EXPECT_EQ(frame_period(1.0f / 60.0f, 1ns), nanoseconds(16'666'668));  // 1/60 as a float is 0.016666668
  EXPECT_EQ(frame_period(-1.0f, 7ns), 7ns);
  EXPECT_EQ(frame_period(std::numeric_limits<float>::infinity(), 7ns), 7ns);
}

// The report sums by name: a name missing from a window is absent from its
// line, and a records instance put in place of another (its slots mean
// other names) still sums under the right names.
TEST(FrameReport, SumsByNameAcrossWindowsAndRecordInstances) {
  FrameReport report;
  PerfStatistics perf;
  perf.records.put("A", 1'000);
  perf.records.put("B", 2'000);
  report.add_tick(1ms, false, perf);
  perf.records.clear();
  perf.records.put("A", 3'000);
  report.add_tick(1ms, false, perf);
  EXPECT_EQ(report.take_json(), R"({"ticks":2,"frame_drops":0,"work_us":[1000,1000],"systems_us":{"A":4,"B":2}})");

  PerfStatistics other;  // its first slot holds "B"
  other.records.put("B", 5'000);
  other.records.put("C", 6'000);
  report.add_tick(2ms, true, other);
  perf = std::move(other);
  perf.records.clear();
  perf.records.put("C", 1'000);
  report.add_tick(2ms, false, perf);
  EXPECT_EQ(report.take_json(), R"({"ticks":2,"frame_drops":1,"work_us":[2000,2000],"systems_us":{"B":5,"C":7}})");
}

}  // namespace game_loop_cases
}  // namespace velmoran::core::gameworld
