#pragma once
// Wake-ups that one sending thread gathers (channel.h's
// `Sender::send_deferring_wake`) and has run on a runtime's worker, all of a
// hand-over in one task. The lists and the task's own storage are kept and
// reused, so a sender that hands wake-ups over every tick allocates nothing
// once the lists have grown to their usual length.
#include <functional>
#include <memory>
#include <vector>

#include "async_runtime/runtime.h"

namespace velmoran::async {

namespace detail {
struct WakeRelayState;  // wake_relay.cpp
}  // namespace detail

class WakeRelay {
 public:
  explicit WakeRelay(RuntimeHandle runtime);

  const RuntimeHandle& runtime() const { return runtime_; }

  // Has every wake-up of `wakes` run on the runtime, in their order, after
  // those handed over before; `wakes` is left empty, with the storage of a
  // list the worker has run already. At most one task of the relay is queued
  // or running at a time: what is handed over meanwhile joins the next round
  // of that task. A wake-up that throws leaves the others to run; the first
  // exception of the task goes to the runtime, which reports it and goes on.
  // A runtime that has shut down runs none of them.
  void run(std::vector<std::function<void()>>& wakes);

 private:
  RuntimeHandle runtime_;
  std::shared_ptr<detail::WakeRelayState> state_;
};

}  // namespace velmoran::async
