#include "modules/interact/offer.h"

#include <iterator>

#include "core/gameworld/entity_relation.h"
#include "modules/drop/components.h"
#include "modules/environment/plate.h"
#include "modules/hierarchy/relation_data.h"
#include "modules/interact/kinds.h"
#include "modules/inventory/chest.h"
#include "modules/minimap/team_relations.h"

namespace velmoran::modules::interact {
namespace {

// An AI unit; one holding its post shows the second label.
std::optional<bool> unit_test(const ecs::World& world, ecs::Entity, ecs::Entity target) {
  const auto* unit = world.get<ai_unit::UnitBehaviorComponent>(target);
  if (unit == nullptr) return std::nullopt;
  return unit->hold_position;
}

// A door with a body (the toggle needs one); open shows the second label.
std::optional<bool> door_test(const ecs::World& world, ecs::Entity, ecs::Entity target) {
  const auto* door = world.get<interaction::DoorComponent>(target);
  if (door == nullptr || world.get<physics::PhysicsComponent>(target) == nullptr) return std::nullopt;
  return door->is_opened.value;
}

// A lying item that no pick-up has taken yet.
std::optional<bool> item_test(const ecs::World& world, ecs::Entity, ecs::Entity target) {
  const auto* drop = world.get<drop::DropComponent>(target);
  if (drop == nullptr || drop->collected) return std::nullopt;
  return false;
}

// A chest whose bag is made and alive; a private chest only for its owner.
std::optional<bool> chest_test(const ecs::World& world, ecs::Entity player, ecs::Entity target) {
  const auto* chest = world.get<inventory::ChestComponent>(target);
  if (chest == nullptr || !world.is_alive(chest->bag)) return std::nullopt;
  if (chest->owner && *chest->owner != player) return std::nullopt;
  return false;
}

// A seat that is free (first label) or the player's own (second label); a
// seat someone else sits in is refused.
std::optional<bool> seat_test(const ecs::World& world, ecs::Entity player, ecs::Entity target) {
  const auto* seat = world.get<transport::TransportSeatComponent>(target);
  if (seat == nullptr) return std::nullopt;
  if (seat_is_free(world, *seat)) return false;
  if (*seat->occupant == player) return true;
  return std::nullopt;
}

// A fuelled station with room left; burning (holding fuel) shows the second
// label. A full station is refused.
std::optional<bool> consumer_test(const ecs::World& world, ecs::Entity, ecs::Entity target) {
  const auto* station = world.get<consumer::ConsumerComponent>(target);
  if (station == nullptr || station->item_count >= station->item_count_max) return std::nullopt;
  return station->item_count > 0;
}

// A producer with items ready; an empty one is refused.
std::optional<bool> producer_test(const ecs::World& world, ecs::Entity, ecs::Entity target) {
  const auto* store = world.get<producer::ProducerComponent>(target);
  if (store == nullptr || store->item_count.value <= 0) return std::nullopt;
  return false;
}

// An electrical part; switched on shows the second label.
std::optional<bool> switch_test(const ecs::World& world, ecs::Entity, ecs::Entity target) {
  const auto* part = world.get<environment::ElectricalComponent>(target);
  if (part == nullptr) return std::nullopt;
  return part->enabled.value;
}

// A sign plate the player owns; always the one label.
std::optional<bool> plate_test(const ecs::World& world, ecs::Entity player, ecs::Entity target) {
  if (!environment::may_label(world, player, target)) return std::nullopt;
  return false;
}

using interaction::InteractKind;
constexpr KindRow kKindRows[] = {
    {InteractKind::Item, "interact_collect", &item_test, 0, 0},
    {InteractKind::UnitState, "interact_switch_unit", &unit_test, 1, 2},
    {InteractKind::Door, "interact_door", &door_test, 3, 4},
    {InteractKind::Chest, "interact_chest", &chest_test, 5, 5},
    {InteractKind::Transport, "interact_transport", &seat_test, 6, 7},
    {InteractKind::Consumer, "interact_consumers", &consumer_test, 8, 9},
    {InteractKind::Producer, "interact_producers", &producer_test, 10, 10},
    {InteractKind::ElectricSwitch, "interact_electric", &switch_test, 11, 12},
    {InteractKind::Label, "interact_setlabel", &plate_test, 13, 13},
    {InteractKind::Script, "interact_script", nullptr, 14, 14},
    {InteractKind::SlotMachine, "interact_casino", nullptr, 15, 15},
    {InteractKind::PremiumSlotMachine, "interact_casino", nullptr, 16, 16},
};

}  // namespace

const KindRow* kind_row(interaction::InteractKind kind) {
  const auto i = static_cast<std::size_t>(kind);
  if (i >= std::size(kKindRows)) return nullptr;
  return &kKindRows[i];
}

bool able_to_interact(const ecs::World& world, ecs::Entity e) {
  if (!world.is_alive(e) || world.get<id::IdComponent>(e) == nullptr) return false;
  const auto* health = world.get<health::HealthComponent>(e);
  return health == nullptr || health->health.value > 0.0f;
}

std::optional<ecs::Entity> seat_of(const ecs::World& world, ecs::Entity player) {
  if (!world.has_storage<transport::TransportDriverComponent>() ||
      world.get<transport::TransportDriverComponent>(player) == nullptr ||
      !world.has_storage<transport::TransportSeatComponent>()) {
    return std::nullopt;
  }
  std::optional<ecs::Entity> found;
  ecs::join(world.entities(), world.read<transport::TransportSeatComponent>())
      .each([&](ecs::Entity seat, const transport::TransportSeatComponent& record) {
        if (!found && record.occupant == player) found = seat;
      });
  return found;
}

std::optional<Offer> offer_for(const ecs::World& world, ecs::Entity player, Vec2 player_at, ecs::Entity target,
                               float radius) {
  // Reach first: most candidates of a search lie outside it, and it is the
  // cheapest test.
  if (!world.is_alive(target)) return std::nullopt;
  const auto* at = world.get<TransformComponent>(target);
  if (at == nullptr || !(distance(player_at, at->position.value) < radius)) return std::nullopt;
  if (!able_to_interact(world, target)) return std::nullopt;
  const auto* record = world.get<interaction::InteractComponent>(target);
  if (record == nullptr || record->enabled == 0) return std::nullopt;
  const KindRow* row = kind_row(record->kind);
  if (row == nullptr || row->test == nullptr) return std::nullopt;

  const auto* table = world.try_fetch<id::EntityTable>();
  if (table == nullptr) return std::nullopt;
  const auto* team_manager = world.try_fetch<teams::TeamManager>();
  std::optional<minimap::TeamManagerRelations> teams;
  if (team_manager != nullptr) teams.emplace(*team_manager);
  const hierarchy::EntityRelationData relations{world.read<hierarchy::ChildComponent>(), *table,
                                                teams ? &*teams : nullptr};
  const auto mode = static_cast<std::uint8_t>(record->access);
  if (!core::gameworld::entity_relation_with_mode(relations, player, target, mode)) {
    return std::nullopt;
  }
  const auto state = row->test(world, player, target);
  if (!state) return std::nullopt;
  return Offer{record->kind, *state ? row->other_label : row->label};
}

}  // namespace velmoran::modules::interact
