#include "core/ecs/lazy_update.h"

#include "core/ecs/world.h"

namespace velmoran::ecs {

void LazyUpdate::destroy(Entity e) {
  exec([e](World& w) { w.delete_entity(e); });
}

std::size_t LazyUpdate::size() const {
  std::lock_guard<std::mutex> guard(lock_);
  return queue_.size();
}

void LazyUpdate::push(std::unique_ptr<TaskBase> task) {
  std::lock_guard<std::mutex> guard(lock_);
  queue_.push_back(std::move(task));
}

void LazyUpdate::run(World& world) {
  std::vector<std::unique_ptr<TaskBase>> batch;
  for (;;) {
    {
      std::lock_guard<std::mutex> guard(lock_);
      if (queue_.empty()) return;
      batch.swap(queue_);
    }
    // Updates pushed by this batch land in queue_ and run in the next round,
    // after the whole batch: oldest first overall.
    for (auto& task : batch) {
      task->run(world);
      task.reset();
    }
    batch.clear();
  }
}

}  // namespace velmoran::ecs
