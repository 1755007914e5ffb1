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
    const auto* table = world.try_fetch<id::EntityTable>();
    auto* broadcasts = world.try_fetch_mut<network::NetworkBroadcastQueue>();
    announcing_.clear();
    // The join visits entities in index order, as `announced_` lists them:
    // one cursor walks both.
    std::size_t last = 0;
    const auto announced_last_run = [&](ecs::Entity e) {
      while (last < announced_.size() && announced_[last].index < e.index) ++last;
      return last < announced_.size() && announced_[last] == e;
    };
    ecs::join(world.entities(), world.write<environment::LifetimeComponent>())
        .each([&](ecs::Entity e, environment::LifetimeComponent& lifetime) {
          const bool expired = lifetime.lifetime <= 0.0;
          if (expired) world.delete_entity(e);
          lifetime.lifetime -= delta;
          if (!(lifetime.lifetime <= 0.0)) return;
          if (expired && announced_last_run(e)) return;
          announcing_.push_back(e);
          if (broadcasts == nullptr || table == nullptr) return;
          const auto id = table->id_of(e);
          if (!id) return;
          protos::RPCObjectDeath death;
          death.id = *id;
          broadcasts->push(network::BroadcastToViewers{e}, protos::make_message(std::move(death)));
        });
    std::swap(announced_, announcing_);
  });
}

}  // namespace velmoran::modules::lifetime
