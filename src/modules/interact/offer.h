#pragma once
// The one offer test that the interaction search and the interaction input
// share: may `player` interact with `target` now, and with which label?
#include <cstdint>
#include <optional>

#include "core/ecs/system.h"
#include "core/ecs/try_read.h"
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
#include "modules/teams/team_relations.h"
#include "modules/traps/components.h"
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
               ai_unit::UnitBehaviorComponent, traps::TrappedEntities>;

struct Offer {
  interaction::InteractKind kind;
  std::uint8_t label;
};

// A seat nobody sits in; an occupant that no longer exists (a player who
// left while seated) frees the seat.
inline bool seat_is_free(const ecs::World& world, const transport::TransportSeatComponent& seat) {
  return !seat.occupant || !world.is_alive(*seat.occupant);
}

// One storage the offer test reads, looked up when the view is made. Reading
// through it when the world has no such storage throws, as World::read does.
template <ecs::Component T>
class OfferStorage {
 public:
  explicit OfferStorage(const ecs::World& world)
      : world_(&world), storage_(ecs::try_read<T>(world)) {}

  bool exists() const { return storage_ != nullptr; }
  const ecs::Storage<T>& operator*() const { return storage_ != nullptr ? *storage_ : world_->read<T>(); }
  const ecs::Storage<T>* operator->() const { return &**this; }

 private:
  const ecs::World* world_;
  const ecs::Storage<T>* storage_;
};

// What the offer test reads, looked up once per run of a step rather than
// once per entity tested: the search tests thousands of candidates a tick,
// and finding a storage or resource by its type each time costs more than
// the test itself. Valid while no storage is registered and no resource is
// inserted or removed (for the length of one step's run).
class OfferView {
 public:
  explicit OfferView(const ecs::World& world);
  OfferView(const OfferView&) = delete;
  OfferView& operator=(const OfferView&) = delete;

  const ecs::World& world() const { return world_; }
  bool is_alive(ecs::Entity e) const { return entities_.is_alive(e); }

  // Alive, with an id, and not at health 0 or below when it has health.
  bool able_to_interact(ecs::Entity e) const { return is_alive(e) && able_index(e.index); }
  // As able_to_interact for an entity known to be alive.
  bool able_index(std::uint32_t index) const {
    if (ids->get_index(index) == nullptr) return false;
    const auto* health = healths->get_index(index);
    return health == nullptr || health->health.value > 0.0f;
  }

  // A trap holds the player: it may not get into a seat, whose rider has no
  // body for the trap to hold.
  bool is_held(ecs::Entity player) const;
  // The player carries the driver tag (sits in a vehicle).
  bool is_seated(ecs::Entity player) const { return drivers.exists() && drivers->get(player) != nullptr; }
  // The seat `player` sits in, when it carries the driver tag and a seat names it.
  std::optional<ecs::Entity> seat_of(ecs::Entity player) const;

  // The target passes when: it is able (alive, with an id), its record is
  // `enabled`, `access` admits the player (the relation test with the
  // record's mode, the player first), it lies strictly within `radius` of
  // `player_at`, its kind's handler is built and the kind's own test passes.
  // The player's own state (alive, seated) is the caller's to check.
  std::optional<Offer> offer(ecs::Entity player, Vec2 player_at, ecs::Entity target, float radius) const;
  // The same test for a target known to be alive whose transform the caller
  // has found within reach: the rest of it.
  std::optional<Offer> offer_in_reach(ecs::Entity player, ecs::Entity target) const;

  OfferStorage<TransformComponent> transforms;
  OfferStorage<id::IdComponent> ids;
  OfferStorage<health::HealthComponent> healths;
  OfferStorage<interaction::InteractComponent> records;
  OfferStorage<hierarchy::ChildComponent> children;
  OfferStorage<transport::TransportDriverComponent> drivers;
  OfferStorage<transport::TransportSeatComponent> seats;
  // The kinds' own tests.
  OfferStorage<interaction::DoorComponent> doors;
  OfferStorage<physics::PhysicsComponent> bodies;
  OfferStorage<drop::DropComponent> drops;
  OfferStorage<inventory::ChestComponent> chests;
  OfferStorage<consumer::ConsumerComponent> consumers;
  OfferStorage<producer::ProducerComponent> producers;
  OfferStorage<environment::ElectricalComponent> electricals;
  OfferStorage<ai_unit::UnitBehaviorComponent> units;

 private:
  const ecs::World& world_;
  const ecs::Entities& entities_;
  const id::EntityTable* table_;
  const traps::TrappedEntities* trapped_;
  teams::TeamManagerRelations teams_;
};

}  // namespace velmoran::modules::interact
