/*
 * Builds the spectator's bundle and spawns it, either at once or deferred; both spawners take the
 * bundle by value and move it into the world.
 */
#include "entities/spectator.h"

#include <utility>

#include "entities/bundle.h"
#include "modules/id/id_counter.h"
#include "utils/log.h"

namespace velmoran::entities {

SpectatorBundle build_spectator() {
  SpectatorBundle bundle;
  // The id is drawn here, not at spawning, so spawning copies of one bundle would repeat it.
  bundle.id.id = modules::id::next_entity_id();
  bundle.network = modules::network::new_network_component();
  return bundle;
}

ecs::Entity spawn_spectator(ecs::World& world, SpectatorBundle bundle) {
  VLOG_TRACE("velmoran::entities", "Entity spawned: {}", EntityType::Spectator);
  return spawn_bundle(world, std::move(bundle));
}

ecs::Entity spawn_spectator_lazy(ecs::World& world, SpectatorBundle bundle) {
  VLOG_TRACE("velmoran::entities", "Entity spawned: {}", EntityType::Spectator);
  return spawn_bundle_lazy(world, EntityType::Spectator, std::move(bundle));
}

}  // namespace velmoran::entities
