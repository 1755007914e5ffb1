#include "modules/interact/offer.h"

#include <iterator>

#include "core/gameworld/entity_relation.h"
#include "modules/drop/components.h"
#include "modules/environment/plate.h"
#include "modules/hierarchy/relation_data.h"
#include "modules/interact/kinds.h"
#include "modules/inventory/chest.h"
#include "modules/traps/held.h"

namespace velmoran::modules::interact {
namespace {

// The kinds' tests see only live targets (OfferView::offer_in_reach), so
// their components are read by index, without a second liveness check.

// An AI unit; one holding its post shows the second label.
std::optional<bool> unit_test(const OfferView& view, ecs::Entity, ecs::Entity target) {
  const auto* unit = view.units->get_index(target.index);
  if (unit == nullptr) return std::nullopt;
  return unit->hold_position;
}

// A door with a body (the toggle needs one); open shows the second label.
std::optional<bool> door_test(const OfferView& view, ecs::Entity, ecs::Entity target) {
  const auto* door = view.doors->get_index(target.index);
  if (door == nullptr || !view.bodies->contains_index(target.index)) return std::nullopt;
  return door->is_opened.value;
}

// A lying item that no pick-up has taken yet.
std::optional<bool> item_test(const OfferView& view, ecs::Entity, ecs::Entity target) {
  const auto* drop = view.drops->get_index(target.index);
  if (drop == nullptr || drop->collected) return std::nullopt;
  return false;
}

// A chest whose bag is made and alive; a private chest only for its owner.
std::optional<bool> chest_test(const OfferView& view, ecs::Entity player, ecs::Entity target) {
  const auto* chest = view.chests->get_index(target.index);
  if (chest == nullptr || !view.is_alive(chest->bag)) return std::nullopt;
  if (chest->owner && *chest->owner != player) return std::nullopt;
  return false;
}

// A seat that is free (first label) or the player's own (second label); a
// seat someone else sits in is refused, and so is a free seat to a player a
// trap holds.
std::optional<bool> seat_test(const OfferView& view, ecs::Entity player, ecs::Entity target) {
  const auto* seat = view.seats->get_index(target.index);
  if (seat == nullptr) return std::nullopt;
  if (seat_is_free(view.world(), *seat)) {
    if (view.is_held(player)) return std::nullopt;
    return false;
  }
  if (*seat->occupant == player) return true;
  return std::nullopt;
}

// A fuelled station with room left; burning (holding fuel) shows the second
// label. A full station is refused.
std::optional<bool> consumer_test(const OfferView& view, ecs::Entity, ecs::Entity target) {
  const auto* station = view.consumers->get_index(target.index);
  if (station == nullptr || station->item_count >= station->item_count_max) return std::nullopt;
  return station->item_count > 0;
}

// A producer with items ready; an empty one is refused.
std::optional<bool> producer_test(const OfferView& view, ecs::Entity, ecs::Entity target) {
  const auto* store = view.producers->get_index(target.index);
  if (store == nullptr || store->item_count.value <= 0) return std::nullopt;
  return false;
}

// An electrical part; switched on shows the second label.
std::optional<bool> switch_test(const OfferView& view, ecs::Entity, ecs::Entity target) {
  const auto* part = view.electricals->get_index(target.index);
  if (part == nullptr) return std::nullopt;
  return part->enabled.value;
}

// A sign plate the player owns; always the one label. The rule is the one
// the labelling itself checks.
std::optional<bool> plate_test(const OfferView& view, ecs::Entity player, ecs::Entity target) {
  if (!environment::may_label(view.world(), player, target)) return std::nullopt;
  return false;
}

// An entity made interactable for its script; always the one label.
std::optional<bool> script_test(const OfferView&, ecs::Entity, ecs::Entity) { return false; }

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
    {InteractKind::Script, "interact_script", &script_test, 14, 14},
    {InteractKind::SlotMachine, "interact_casino", nullptr, 15, 15},
    {InteractKind::PremiumSlotMachine, "interact_casino", nullptr, 16, 16},
};

}  // namespace

const KindRow* kind_row(interaction::InteractKind kind) {
  const auto i = static_cast<std::size_t>(kind);
  if (i >= std::size(kKindRows)) return nullptr;
  return &kKindRows[i];
}

OfferView::OfferView(const ecs::World& world)
    : transforms(world),
      ids(world),
      healths(world),
      records(world),
      children(world),
      drivers(world),
      seats(world),
      doors(world),
      bodies(world),
      drops(world),
      chests(world),
      consumers(world),
      producers(world),
      electricals(world),
      units(world),
      world_(world),
      entities_(world.entities()),
      table_(world.try_fetch<id::EntityTable>()),
      trapped_(world.try_fetch<traps::TrappedEntities>()),
      teams_(world.try_fetch<teams::TeamManager>()) {}

bool OfferView::is_held(ecs::Entity player) const {
  return trapped_ != nullptr && traps::is_held(world_, *trapped_, player);
}

std::optional<ecs::Entity> OfferView::seat_of(ecs::Entity player) const {
  if (!is_seated(player) || !seats.exists()) return std::nullopt;
  std::optional<ecs::Entity> found;
  ecs::join(entities_, *seats).each([&](ecs::Entity seat, const transport::TransportSeatComponent& record) {
    if (!found && record.occupant == player) found = seat;
  });
  return found;
}

std::optional<Offer> OfferView::offer(ecs::Entity player, Vec2 player_at, ecs::Entity target, float radius) const {
  // Reach first: most candidates of a search lie outside it, and it is the
  // cheapest test.
  if (!is_alive(target)) return std::nullopt;
  const auto* at = transforms->get_index(target.index);
  if (at == nullptr || !(distance(player_at, at->position.value) < radius)) return std::nullopt;
  return offer_in_reach(player, target);
}

std::optional<Offer> OfferView::offer_in_reach(ecs::Entity player, ecs::Entity target) const {
  if (!able_index(target.index)) return std::nullopt;
  const auto* record = records->get_index(target.index);
  if (record == nullptr || record->enabled == 0) return std::nullopt;
  const KindRow* row = kind_row(record->kind);
  if (row == nullptr || row->test == nullptr) return std::nullopt;

  if (table_ == nullptr) return std::nullopt;
  // Mode 0 (anyone) admits every player without reading the relation.
  const auto mode = static_cast<std::uint8_t>(record->access);
  if (mode != 0) {
    const hierarchy::EntityRelationData relations{*children, *table_, &teams_};
    if (!core::gameworld::entity_relation_with_mode(relations, player, target, mode)) return std::nullopt;
  }
  const auto state = row->test(*this, player, target);
  if (!state) return std::nullopt;
  return Offer{record->kind, *state ? row->other_label : row->label};
}

}  // namespace velmoran::modules::interact
