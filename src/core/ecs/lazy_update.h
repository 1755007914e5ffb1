#pragma once
// The deferred-update queue: world changes queued during a tick and applied at
// the world's maintenance with exclusive access to the whole world.
//
// Any thread may push at any time (one short lock per push); a system needs no
// declared access for it. At maintenance the updates run one at a time, oldest
// first; an update pushed while the queue runs (by another update) runs in the
// same maintenance, after everything queued before it. The maintenance ends
// when the queue is empty.
//
//   world.lazy().exec([e, dmg](ecs::World& w) { ... });   // any change
//   world.lazy().insert(e, BuffComponent{...});            // skipped if e died
//   world.lazy().remove<BuffComponent>(e);
//   world.lazy().destroy(e);
//   Entity e = world.create_entity();                      // "create now,
//   world.lazy().insert(e, Position{...});                 //  components lazily"
#include <cstddef>
#include <memory>
#include <mutex>
#include <type_traits>
#include <utility>
#include <vector>

#include "core/ecs/entity.h"

namespace velmoran::ecs {

class World;

class LazyUpdate {
 public:
  LazyUpdate() = default;
  LazyUpdate(const LazyUpdate&) = delete;
  LazyUpdate& operator=(const LazyUpdate&) = delete;

  // Queues f(World&). f is moved into the queue and dropped after it ran.
  template <class F>
  void exec(F&& f) {
    push(std::make_unique<Task<std::decay_t<F>>>(std::forward<F>(f)));
  }

  // Inserts (or replaces) the component if the entity is alive then.
  template <class T>
  void insert(Entity e, T value);
  // Removes the component if the entity is alive then.
  template <class T>
  void remove(Entity e);
  // Deletes the entity; it dies before this maintenance ends.
  void destroy(Entity e);

  std::size_t size() const;
  bool empty() const { return size() == 0; }

  // Runs the queue until it is empty (called by World::maintain).
  void run(World& world);

 private:
  struct TaskBase {
    virtual ~TaskBase() = default;
    virtual void run(World& world) = 0;
  };
  template <class F>
  struct Task final : TaskBase {
    explicit Task(F&& f) : f(std::move(f)) {}
    explicit Task(const F& f) : f(f) {}
    void run(World& world) override { f(world); }
    F f;
  };

  void push(std::unique_ptr<TaskBase> task);

  mutable std::mutex lock_;
  std::vector<std::unique_ptr<TaskBase>> queue_;
};

}  // namespace velmoran::ecs
