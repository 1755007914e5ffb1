#include "entities/spectator.h"

#include <utility>

namespace velmoran::entities {

SpectatorBundle build_spectator() { return SpectatorBundle{}; }

ecs::Entity spawn_spectator_lazy(ecs::World& world, SpectatorBundle bundle) {
  const ecs::Entity entity = world.create_entity();
  world.lazy().exec([entity, bundle = std::move(bundle)](ecs::World& w) mutable {
    if (!w.is_alive(entity)) return;
    w.write<EntityTypeComponent>().insert(entity, bundle.type);
    w.write<modules::network::NetworkComponent>().insert(entity, std::move(bundle.network));
    w.write<TransformComponent>().insert(entity, std::move(bundle.transform));
    w.write<modules::id::IdComponent>().insert(entity, bundle.id);
  });
  return entity;
}

}  // namespace velmoran::entities
