#pragma once
// The interaction requests of one kind, as its handler reads them. The reader
// opens at set-up, before the first tick, so that the handler also sees the
// requests of the very first tick.
#include "core/ecs/event_channel.h"
#include "core/ecs/world.h"
#include "modules/health/components.h"
#include "modules/interaction/components.h"

namespace velmoran::modules::interact {

template <interaction::InteractKind Kind>
class KindRequests {
 public:
  void open(ecs::World& world) {
    if (!reader_.valid()) reader_ = world.fetch_mut<Channel>().register_reader();
  }

  // Calls `handle` with each new request of the kind whose target is still
  // alive and whose player is still alive and not at health 0, in the order
  // the requests were made.
  template <class Handle>
  void each(ecs::World& world, Handle&& handle) {
    auto& channel = world.fetch_mut<Channel>();
    if (!reader_.valid()) reader_ = channel.register_reader();
    for (const interaction::InteractRequestEvent& request : channel.read(reader_)) {
      if (request.kind != Kind || !world.is_alive(request.target) || !alive_and_well(world, request.player)) continue;
      handle(request);
    }
  }

 private:
  static bool alive_and_well(const ecs::World& world, ecs::Entity player) {
    if (!world.is_alive(player)) return false;
    const auto* health = world.get<health::HealthComponent>(player);
    return health == nullptr || health->health.value > 0.0f;
  }

  using Channel = ecs::EventChannel<interaction::InteractRequestEvent>;
  ecs::ReaderId reader_;
};

}  // namespace velmoran::modules::interact
