#include "entities/spectator.h"

#include <utility>

#include "modules/id/id_counter.h"
#include "utils/log.h"

namespace velmoran::entities {
namespace {

constexpr std::string_view kLogTarget = "velmoran::entities";

void insert_spectator(ecs::World& world, ecs::Entity entity, SpectatorBundle bundle) {
  world.write<EntityTypeComponent>().insert(entity, bundle.type);
  world.write<modules::id::IdComponent>().insert(entity, bundle.id);
  world.write<TransformComponent>().insert(entity, std::move(bundle.transform));
  world.write<modules::network::NetworkComponent>().insert(entity, std::move(bundle.network));
}

}  // namespace

SpectatorBundle build_spectator() {
  SpectatorBundle bundle;
  bundle.id.id = modules::id::next_entity_id();
  bundle.network = modules::network::new_network_component();
  return bundle;
}

ecs::Entity spawn_spectator(ecs::World& world, SpectatorBundle bundle) {
  VLOG_TRACE(kLogTarget, "Entity spawned: {}", EntityType::Spectator);
  const ecs::Entity entity = world.create_entity();
  insert_spectator(world, entity, std::move(bundle));
  return entity;
}

ecs::Entity spawn_spectator_lazy(ecs::World& world, SpectatorBundle bundle) {
  VLOG_TRACE(kLogTarget, "Entity spawned: {}", EntityType::Spectator);
  const ecs::Entity entity = world.create_entity();
  world.lazy().exec([entity, bundle = std::move(bundle)](ecs::World& w) mutable {
    if (!w.is_alive(entity)) {
      VLOG_WARN(kLogTarget, "Spectator {} was deleted before its components were inserted", entity);
      return;
    }
    insert_spectator(w, entity, std::move(bundle));
  });
  return entity;
}

}  // namespace velmoran::entities
