#pragma once
// The spectator: the entity a client has from its connection until it spawns
// a player. The full prefab (with the analytics context) comes with the
// entity factory; this bundle holds the parts built so far.
#include "core/ecs/entity.h"
#include "core/ecs/world.h"
#include "entities/components.h"
#include "modules/id/components.h"
#include "modules/network/components.h"
#include "modules/transform/components.h"

namespace velmoran::entities {

struct SpectatorBundle {
  EntityTypeComponent type{EntityType::Spectator};
  modules::network::NetworkComponent network;
  TransformComponent transform;
  modules::id::IdComponent id;
};

// A spectator with a default network component at the origin and id 0; the
// caller sets the connection, the times, the integrity text, the position and
// the id.
SpectatorBundle build_spectator();

// Creates the entity now; its components are inserted at the next world
// maintenance.
ecs::Entity spawn_spectator_lazy(ecs::World& world, SpectatorBundle bundle);

}  // namespace velmoran::entities
