#include "modules/lifetime/systems/lifetime.h"

#include <utility>

#include "core/ecs/join.h"
#include "core/gameworld/system_registry.h"
#include "modules/network/protos/codec.h"
#include "modules/network/protos/rpc.msg.h"

namespace velmoran::modules::lifetime {

void LifetimeSystem::run(ecs::World& world) {
  core::gameworld::timed_run(world, timer_name, [&] {
    const double delta = world.fetch<core::gameworld::Time>().delta;
    Ending ending{world, world.try_fetch<id::EntityTable>(), world.try_fetch_mut<network::NetworkBroadcastQueue>()};
    announcing_.clear();
    // Every entity is counted down here; the few whose time is up (or was
    // already) go to end(), out of line, so that this loop stays small.
    ecs::join(world.entities(), world.write<environment::LifetimeComponent>())
        .each([&](ecs::Entity e, environment::LifetimeComponent& lifetime) {
          const double left = lifetime.lifetime;
          lifetime.lifetime = left - delta;
          if (left <= 0.0 || lifetime.lifetime <= 0.0) [[unlikely]] {
            end(ending, e, left <= 0.0, lifetime.lifetime);
          }
        });
    std::swap(announced_, announcing_);
  });
}

void LifetimeSystem::end(Ending& ending, ecs::Entity e, bool expired, double left) {
  if (expired) ending.world.delete_entity(e);
  if (!(left <= 0.0)) return;
  // The join visits entities in index order, as `announced_` lists them:
  // one cursor walks both.
  if (expired) {
    while (ending.last < announced_.size() && announced_[ending.last].index < e.index) ++ending.last;
    if (ending.last < announced_.size() && announced_[ending.last] == e) return;
  }
  announcing_.push_back(e);
  if (ending.broadcasts == nullptr || ending.table == nullptr) return;
  const auto id = ending.table->id_of(e);
  if (!id) return;
  protos::RPCObjectDeath death;
  death.id = *id;
  ending.broadcasts->push(network::BroadcastToViewers{e}, protos::make_message(std::move(death)));
}

}  // namespace velmoran::modules::lifetime
