#pragma once
// The fixed-rate game loop: each tick sleeps out the rest of the frame period,
// advances `Time`, runs every system, runs the deferred closures and the due
// script calls, maintains the world (then the modules' maintenance steps),
// feeds and rolls the status charts and measures itself.
#include <chrono>
#include <cstdint>
#include <optional>
#include <utility>
#include <vector>

#include "core/gameworld/frame_report.h"
#include "core/gameworld/game_world.h"

namespace velmoran::core::gameworld {

// The loop's view of time, replaceable in tests.
class LoopClock {
 public:
  using time_point = std::chrono::steady_clock::time_point;
  virtual ~LoopClock() = default;
  virtual time_point now() = 0;
  virtual void sleep_until(time_point deadline) = 0;
  virtual void yield() = 0;
};

// The monotonic clock; sleeps with clock_nanosleep to an absolute deadline.
class MonotonicLoopClock final : public LoopClock {
 public:
  time_point now() override;
  void sleep_until(time_point deadline) override;
  void yield() override;
};

enum class TickOutcome { running, shutdown, terminated };

class GameLoop {
 public:
  // The loop is entered now: the first tick's delta counts from here.
  GameLoop(GameWorld& game, LoopClock& clock);

  // One tick. Returns `shutdown` when the shutdown notice was waiting; the
  // error line has been logged and the caller ends the process. Returns
  // `terminated` when the operator asked to stop: the world's termination
  // steps have run (last registered first) and the caller ends the process
  // by `termination_signal()`.
  TickOutcome tick();

  int termination_signal() const { return game_.termination.signal(); }

  std::chrono::nanoseconds last_work() const { return last_work_; }
  std::chrono::nanoseconds period() const { return period_; }

 private:
  void sleep_rest_of_period();
  void run_deferred_closures();
  void run_termination_steps();
  void record_statistics(ecs::World& world);

  GameWorld& game_;
  LoopClock& clock_;
  LoopClock::time_point tick_start_;
  std::chrono::nanoseconds last_work_{0};
  std::chrono::nanoseconds period_{50'000'000};
  // Present only while the frame report's log target is at debug level.
  std::optional<FrameReport> report_;
  LoopClock::time_point report_start_;
  // Where the performance chart keeps each timer's counter (by the records'
  // slot) and the memory chart each count (by its place in the counts). The
  // performance chart counts milliseconds; its writer is given nanoseconds.
  charter::ChartWriter performance_writer_{1'000'000};
  std::uint64_t performance_records_id_ = 0;
  charter::ChartWriter memory_writer_;
  std::size_t memory_keys_ = 0;
};

// The frame period of `TimeStep` rounded to whole nanoseconds; a period that
// is not a positive finite number keeps `previous`.
std::chrono::nanoseconds frame_period(float seconds, std::chrono::nanoseconds previous);

// Runs ticks until the shutdown notice arrives, then ends the process with
// exit code 1; or until the operator's stop request, then ends it by its signal.
[[noreturn]] void run_game_loop(GameWorld& game);

// Splits timed calls at `now`: waiting (due > now) and due (due <= now, NaN
// included), each in the order given.
template <class Message>
struct SplitCalls {
  std::vector<std::pair<double, Message>> waiting;
  std::vector<std::pair<double, Message>> due;
};
template <class Message>
SplitCalls<Message> split_due_script_messages(std::vector<std::pair<double, Message>> timed, double now) {
  SplitCalls<Message> out;
  for (auto& entry : timed) {
    if (entry.first > now) {
      out.waiting.push_back(std::move(entry));
    } else {
      out.due.push_back(std::move(entry));
    }
  }
  return out;
}

}  // namespace velmoran::core::gameworld
