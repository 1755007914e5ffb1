#pragma once
// The world behind the world lock, shared through a reference-counted handle:
// the game loop, deferred closures and script functions each hold a clone and
// take the lock themselves when they need the world.
#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <vector>

#include "core/ecs/world.h"

namespace velmoran::core::gameworld {

struct WorldCell {
  std::mutex lock;
  ecs::World world;
};

using SharedWorld = std::shared_ptr<WorldCell>;

// Deferred world changes queued by script functions: one-shot closures run by
// the game loop after the dispatch, newest first, without the world lock (each
// closure takes it when it needs the world). Any thread may push at any time.
class ScriptExecutionQueue {
 public:
  using Closure = std::function<void(SharedWorld)>;

  ScriptExecutionQueue() : state_(std::make_shared<State>()) {}

  void push(Closure closure) const {
    std::lock_guard guard(state_->lock);
    state_->closures.push_back(std::move(closure));
  }

  // Everything queued so far, oldest first; the queue is left empty.
  std::vector<Closure> take_all() const {
    std::lock_guard guard(state_->lock);
    std::vector<Closure> out;
    out.swap(state_->closures);
    return out;
  }

 private:
  struct State {
    std::mutex lock;
    std::vector<Closure> closures;
  };
  // Shared: copies of the resource (handed to script functions) push into the same queue.
  std::shared_ptr<State> state_;
};

// The notice with which the connection system tells the game loop that the
// channel of new client connections has closed. Capacity one, never waited on.
class ShutdownNotice {
 public:
  ShutdownNotice() : pending_(std::make_shared<std::atomic<bool>>(false)) {}
  void send() const { pending_->store(true, std::memory_order_release); }
  bool try_receive() const { return pending_->exchange(false, std::memory_order_acq_rel); }

 private:
  std::shared_ptr<std::atomic<bool>> pending_;
};

}  // namespace velmoran::core::gameworld
