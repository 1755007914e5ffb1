#pragma once
// The one offer test that the interaction search and the interaction input
// share: may `player` interact with `target` now, and with which label?
#include <cstdint>
#include <optional>

#include "core/ecs/system.h"
#include "core/ecs/world.h"
#include "modules/ai_unit/components.h"
#include "modules/consumer/components.h"
#include "modules/drop/components.h"
#include "modules/environment/components.h"
#include "modules/health/components.h"
#include "modules/hierarchy/components.h"
#include "modules/id/components.h"
#include "modules/id/entity_table.h"
#include "modules/interaction/components.h"
#include "modules/inventory/chest.h"
#include "modules/physics/components.h"
#include "modules/producer/components.h"
#include "modules/teams/components.h"
#include "modules/transform/components.h"
#include "modules/transport/components.h"

namespace velmoran::modules::interact {

// Everything the offer test reads, for the access lists of the steps that
// run it.
using OfferReads =
    ecs::Types<TransformComponent, interaction::InteractComponent, interaction::DoorComponent,
               physics::PhysicsComponent, drop::DropComponent, inventory::ChestComponent,
               transport::TransportSeatComponent, transport::TransportDriverComponent, consumer::ConsumerComponent,
               producer::ProducerComponent, environment::ElectricalComponent, environment::PlateComponent, hierarchy::ChildComponent,
               health::HealthComponent, id::IdComponent, id::EntityTable, teams::TeamManager,
               ai_unit::UnitBehaviorComponent>;

struct Offer {
  interaction::InteractKind kind;
  std::uint8_t label;
};

// Alive, with an id, and not at health 0 or below when it has health.
bool able_to_interact(const ecs::World& world, ecs::Entity e);

// A seat nobody sits in; an occupant that no longer exists (a player who
// left while seated) frees the seat.
inline bool seat_is_free(const ecs::World& world, const transport::TransportSeatComponent& seat) {
  return !seat.occupant || !world.is_alive(*seat.occupant);
}

// The seat `player` sits in, when it carries the driver tag and a seat names it.
std::optional<ecs::Entity> seat_of(const ecs::World& world, ecs::Entity player);

// The target passes when: it is able (alive, with an id), its record is
// `enabled`, `access` admits the player (the relation test with the record's
// mode, the player first), it lies strictly within `radius` of `player_at`,
// its kind's handler is built and the kind's own test passes. The player's
// own state (alive, seated) is the caller's to check.
std::optional<Offer> offer_for(const ecs::World& world, ecs::Entity player, Vec2 player_at, ecs::Entity target,
                               float radius);

}  // namespace velmoran::modules::interact
