#include "core/gameworld/game_loop.h"

#include <sched.h>
#include <time.h>

#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <functional>

#include "core/gameworld/log_target.h"
#include "utils/log.h"
#include "utils/logging_setup.h"

namespace velmoran::core::gameworld {

namespace {

using std::chrono::nanoseconds;

nanoseconds since(LoopClock::time_point later, LoopClock::time_point earlier) {
  return later > earlier ? std::chrono::duration_cast<nanoseconds>(later - earlier) : nanoseconds(0);
}

}  // namespace

LoopClock::time_point MonotonicLoopClock::now() { return std::chrono::steady_clock::now(); }

void MonotonicLoopClock::sleep_until(time_point deadline) {
  // steady_clock is CLOCK_MONOTONIC on Linux, so its instants are absolute
  // deadlines for clock_nanosleep; an interrupted sleep resumes to the same one.
  const auto ns = std::chrono::duration_cast<nanoseconds>(deadline.time_since_epoch()).count();
  timespec ts{};
  ts.tv_sec = static_cast<time_t>(ns / 1'000'000'000);
  ts.tv_nsec = static_cast<long>(ns % 1'000'000'000);
  while (clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &ts, nullptr) == EINTR) {
  }
}

void MonotonicLoopClock::yield() { sched_yield(); }

nanoseconds frame_period(float seconds, nanoseconds previous) {
  if (!std::isfinite(seconds) || seconds <= 0.0f) return previous;
  return nanoseconds(static_cast<std::int64_t>(std::llround(static_cast<double>(seconds) * 1e9)));
}

GameLoop::GameLoop(GameWorld& game, LoopClock& clock)
    : game_(game), clock_(clock), tick_start_(clock.now()), report_start_(tick_start_) {
  if (log::enabled(kFrameReportTarget, log::Level::debug)) {
    report_.emplace();
    VLOG_DEBUG(kFrameReportTarget, "Frame statistics every {} s from the first tick", kFrameReportWindow.count());
  }
  std::lock_guard guard(game_.world->lock);
  period_ = frame_period(game_.world->world.fetch<TimeStep>().period, period_);
}

void GameLoop::sleep_rest_of_period() {
  if (last_work_ < period_) {
    clock_.sleep_until(clock_.now() + (period_ - last_work_));
  } else {
    clock_.yield();
  }
}

void GameLoop::run_deferred_closures() {
  std::vector<ScriptExecutionQueue::Closure> closures;
  {
    std::lock_guard guard(game_.world->lock);
    closures = game_.world->world.fetch<ScriptExecutionQueue>().take_all();
  }
  for (auto it = closures.rbegin(); it != closures.rend(); ++it) (*it)(game_.world);
}

void GameLoop::run_termination_steps() {
  // The world steps run under the lock; the others are taken out under it and
  // run without it: such a step may wait for a worker thread that itself
  // needs nothing from the world.
  std::vector<std::function<void()>> steps;
  {
    std::lock_guard guard(game_.world->lock);
    ecs::World& world = game_.world->world;
    std::vector<std::function<void(ecs::World&)>> world_steps;
    if (auto* registered = world.try_fetch_mut<TerminationSteps>()) {
      steps = std::move(registered->steps);
      world_steps = std::move(registered->world_steps);
    }
    VLOG_INFO(kLogTarget, "Running {} termination steps", world_steps.size() + steps.size());
    for (const auto& step : world_steps) step(world);
  }
  for (auto it = steps.rbegin(); it != steps.rend(); ++it) (*it)();
}

void GameLoop::record_statistics(ecs::World& world) {
  const auto& records = world.fetch<PerfStatistics>().records;
  if (game_.charts.performance) {
    if (records.id() != performance_records_id_) {
      performance_records_id_ = records.id();
      performance_writer_.forget();
    }
    std::lock_guard chart_lock(game_.charts.performance->mutex);
    auto& chart = game_.charts.performance->chart;
    // Nanoseconds in, milliseconds out: the writer sums each timer's
    // nanoseconds over the frame, so a system that takes 0.9 ms every tick
    // shows about 180 ms a 10-second frame rather than 0.
    for (auto it = records.begin(); it != records.end(); ++it) {
      const auto ns = static_cast<std::int64_t>(it.elapsed_ns());
      if (!performance_writer_.add_known(chart, it.slot(), ns)) performance_writer_.add(chart, it.slot(), it->first, ns);
    }
  }
  auto& memory = world.fetch_mut<MemoryStatistics>();
  for (const auto& recorder : game_.memory_recorders) recorder(world, memory);
  if (game_.charts.memory) {
    // Counts are only ever added, and an unordered map keeps its order
    // until one is: while their number stays, each keeps its place.
    if (memory.counts.size() != memory_keys_) {
      memory_keys_ = memory.counts.size();
      memory_writer_.forget();
    }
    std::lock_guard chart_lock(game_.charts.memory->mutex);
    auto& chart = game_.charts.memory->chart;
    std::size_t place = 0;
    for (const auto& [key, value] : memory.counts) memory_writer_.set(chart, place++, key, value);
  }
  for (charter::ChartHandle* chart : game_.charts.all()) {
    if (!*chart) continue;
    std::lock_guard chart_lock((*chart)->mutex);
    charter::charter_roll((*chart)->chart);
  }
}

TickOutcome GameLoop::tick() {
  WorldCell& cell = *game_.world;

  {  // 1. the period, read every tick so that a change applies from the next sleep
    std::lock_guard guard(cell.lock);
    period_ = frame_period(cell.world.fetch<TimeStep>().period, period_);
  }
  sleep_rest_of_period();

  const auto now = clock_.now();
  const nanoseconds delta = since(now, tick_start_);
  tick_start_ = now;

  {  // Time
    std::lock_guard guard(cell.lock);
    SystemTimer timer = start_system_timer("setup");
    auto& time = cell.world.fetch_mut<Time>();
    time.delta = std::chrono::duration<double>(delta).count();
    time.total += time.delta;
    record_system_time(cell.world.fetch_mut<PerfStatistics>(), timer);
  }
  {  // systems
    std::lock_guard guard(cell.lock);
    game_.dispatcher.run(cell.world, game_.multithreaded);
  }
  run_deferred_closures();
  if (game_.script_calls) {
    {
      std::lock_guard guard(cell.lock);
      game_.script_calls->take_due_calls(cell.world, cell.world.fetch<Time>().total);
    }
    game_.script_calls->run_taken_calls();
  }
  {  // maintenance, statistics and charts
    std::lock_guard guard(cell.lock);
    cell.world.maintain();
    for (const auto& maintainer : game_.after_maintain) maintainer(cell.world);
    record_statistics(cell.world);
  }

  {  // the tick's own measurement
    std::lock_guard guard(cell.lock);
    const nanoseconds work = since(clock_.now(), tick_start_);
    const std::int64_t ms = std::chrono::duration_cast<std::chrono::milliseconds>(work).count();
    cell.world.fetch_mut<Health>().push(static_cast<std::int32_t>(ms));
    if (ms > kSlowUpdateLogMs) VLOG_TRACE(kLogTarget, "Update took: {}ms", ms);
    if (ms > kFrameDropMs) ++cell.world.fetch_mut<FrameDropStatistics>().count;
    if (report_) {
      report_->add_tick(work, ms > kFrameDropMs, cell.world.fetch<PerfStatistics>());
      if (tick_start_ - report_start_ >= kFrameReportWindow) {
        VLOG_DEBUG(kFrameReportTarget, "Frame statistics {}", report_->take_json());
        report_start_ = tick_start_;
      }
    }
    cell.world.fetch_mut<PerfStatistics>().records.clear();
    last_work_ = work;
  }
  if (game_.termination.signal() != 0) {
    run_termination_steps();
    return TickOutcome::terminated;
  }
  if (game_.shutdown.try_receive()) {
    VLOG_ERROR(kLogTarget, "Can't connect to the relay servers, try again later.");
    return TickOutcome::shutdown;
  }
  return TickOutcome::running;
}

void run_game_loop(GameWorld& game) {
  VLOG_INFO(kLogTarget, "Game loop started");
  MonotonicLoopClock clock;
  GameLoop loop(game, clock);
  for (;;) {
    switch (loop.tick()) {
      case TickOutcome::running:
        break;
      case TickOutcome::shutdown:
        log::flush();
        std::exit(1);
      case TickOutcome::terminated:
        log::flush();
        end_process_by_signal(loop.termination_signal());
    }
  }
}

}  // namespace velmoran::core::gameworld
