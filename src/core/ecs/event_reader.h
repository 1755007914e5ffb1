#pragma once
// A system's reader on one event channel of a world: opened in the system's
// setup (again harmlessly), read in its run, closed in its dispose.
#include <optional>
#include <span>

#include "core/ecs/event_channel.h"
#include "core/ecs/world.h"

namespace velmoran::ecs {

template <class E>
class EventReader {
 public:
  // Registers the reader once; later calls keep it.
  void open(World& world) {
    if (!id_) id_ = world.fetch_mut<EventChannel<E>>().register_reader();
  }
  // Unregisters it, when the world still holds the channel.
  void close(World& world) {
    if (!id_) return;
    if (auto* channel = world.try_fetch_mut<EventChannel<E>>()) channel->unregister_reader(*id_);
    id_.reset();
  }
  // The events written since the last read; the reader must be open.
  std::span<const E> read(const World& world) const { return world.fetch<EventChannel<E>>().read(*id_); }

 private:
  std::optional<ReaderId> id_;
};

}  // namespace velmoran::ecs
