#pragma once
// The spectator: the entity that stands for a connected client while it has
// no player character. It carries the client's connection, its analytics
// identity, a position for the client's view, an id and its kind.
#include <tuple>

#include "core/ecs/entity.h"
#include "core/ecs/world.h"
#include "entities/components.h"
#include "modules/accounts/components.h"
#include "modules/id/components.h"
#include "modules/network/components.h"
#include "modules/transform/components.h"

namespace velmoran::entities {

// The components in the order both spawners insert them.
struct SpectatorBundle {
  EntityTypeComponent type{EntityType::Spectator};
  modules::id::IdComponent id;
  TransformComponent transform = new_transform_component();
  modules::network::NetworkComponent network;
  modules::accounts::AmplitudeComponent amplitude;

  auto components() { return std::tie(type, id, transform, network, amplitude); }
};

// A spectator with a fresh id, at the origin, with a network component that
// belongs to no connection. The spectator has no settings, so unlike other
// builders it takes no prefix or configuration. The connection systems fill in
// the connection, the times, the integrity text, the analytics identity and
// the position.
SpectatorBundle build_spectator();

// Creates the entity with its components now; needs the world exclusively.
ecs::Entity spawn_spectator(ecs::World& world, SpectatorBundle bundle);

// Creates the entity now; its components are inserted at the next world
// maintenance. Safe to call from a running system.
ecs::Entity spawn_spectator_lazy(ecs::World& world, SpectatorBundle bundle);

}  // namespace velmoran::entities
