#pragma once
// What runs when the operator stops the server with SIGTERM or SIGINT: the
// game loop finishes its tick, runs the world steps (in registration order)
// under the world lock, then the other steps (last registered first) under no
// lock, and then ends the process by the same signal.
#include <atomic>
#include <functional>
#include <memory>
#include <vector>

#include "core/ecs/world.h"

namespace velmoran::core::gameworld {

// World resource. A subsystem that holds something that must be finished
// cleanly (a store with queued writes) registers a step during its set-up; one
// that must still change the world (the final quit of the clients online, whose
// saves the store then writes) registers a world step, which runs first.
struct TerminationSteps {
  std::vector<std::function<void()>> steps;
  std::vector<std::function<void(ecs::World&)>> world_steps;
};

// The operator's stop request, raised by the signal waiter thread and read by
// the game loop after each tick. Copies share one flag.
class TerminationRequest {
 public:
  TerminationRequest() : signal_(std::make_shared<std::atomic<int>>(0)) {}
  // The first request's signal is kept; later ones change nothing.
  void request(int signal) const {
    int none = 0;
    signal_->compare_exchange_strong(none, signal, std::memory_order_acq_rel);
  }
  // The signal that asked to stop, or 0 while nobody has.
  int signal() const { return signal_->load(std::memory_order_acquire); }

 private:
  std::shared_ptr<std::atomic<int>> signal_;
};

// Blocks SIGTERM and SIGINT in the calling thread. Called first thing in the
// process, so that every thread started later inherits the mask and the
// signals reach only the waiter's sigwait.
void block_termination_signals();

// Starts the detached thread "signal_waiter", which waits for SIGTERM or
// SIGINT, logs the signal and raises `request`.
void start_termination_signal_waiter(TerminationRequest request);

// "SIGTERM", "SIGINT", or "another signal".
const char* termination_signal_name(int signal);

// Restores the default action of `signal`, unblocks it and raises it, so the
// process ends as killed by that signal.
[[noreturn]] void end_process_by_signal(int signal);

}  // namespace velmoran::core::gameworld
