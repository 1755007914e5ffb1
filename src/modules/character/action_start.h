#pragma once
// Which action each item action kind starts, what the start needs, what the
// new state keeps and what the clients are told: one row per kind, on foot
// (read by `character_normal_into_punching`) and from a vehicle seat (read
// by `character_transport_into_punching`, with the seat modes each row
// allows).
#include <cstdint>
#include <span>

#include "core/ecs/entity.h"
#include "modules/character/components.h"
#include "modules/gamemode/components.h"
#include "modules/inventory/components.h"
#include "modules/inventory/item_info.h"
#include "modules/transport/components.h"

namespace velmoran::modules::id {
struct EntityTable;
}
namespace velmoran::modules::network {
struct NetworkBroadcastQueue;
}

namespace velmoran::modules::character {

struct ActingItem;

enum class StartCondition : std::uint8_t {
  None,
  // Single shot: a stack of the ammunition kind, unless the weapon has none.
  Ammunition,
  // Triple shot: a stack of the ammunition kind, always.
  AmmunitionRequired,
  // Refused in the trade game mode.
  NotTradeMode,
  // The item must come from the active slot, not be the bare hand.
  FromSlot,
};

enum class StartNotice : std::uint8_t {
  None,
  // `RPCPlayerAttack` with both timeouts.
  Attack,
  // `RPCPlayerAttack` with a recovery of 0.
  AttackWithoutRecovery,
  // `RPCPlayerStartSpraying`.
  StartSpraying,
};

struct ActionStartRow {
  inventory::ItemActionKind kind;
  NormalAction action;
  StartCondition condition;
  bool keeps_item;  // the state keeps a copy of the acting item's record
  bool keeps_slot;  // ... and the active slot index
  StartNotice notice;
  // One-shot kinds: pressing is used up whether the start happens or not.
  bool clears_primary_action;
};

inline constexpr ActionStartRow kActionStarts[] = {
    {inventory::ItemActionKind::meleeweapon, NormalAction::Punching, StartCondition::None, true, false,
     StartNotice::Attack, false},
    {inventory::ItemActionKind::rangedweapon, NormalAction::Shooting, StartCondition::Ammunition, true, true,
     StartNotice::AttackWithoutRecovery, false},
    {inventory::ItemActionKind::triplebulletweapon, NormalAction::Shooting, StartCondition::AmmunitionRequired, true,
     true, StartNotice::AttackWithoutRecovery, false},
    {inventory::ItemActionKind::throwingweapon, NormalAction::Throwing, StartCondition::None, true, true,
     StartNotice::AttackWithoutRecovery, false},
    {inventory::ItemActionKind::sprayweapon, NormalAction::Spraying, StartCondition::None, false, false,
     StartNotice::StartSpraying, false},
    {inventory::ItemActionKind::repair, NormalAction::Repairing, StartCondition::None, false, false,
     StartNotice::Attack, false},
    {inventory::ItemActionKind::break_item, NormalAction::Breaking, StartCondition::None, false, false,
     StartNotice::Attack, false},
    {inventory::ItemActionKind::open, NormalAction::Opening, StartCondition::None, false, false, StartNotice::Attack,
     false},
    {inventory::ItemActionKind::aoehealweapon, NormalAction::AOEHeal, StartCondition::None, true, false,
     StartNotice::Attack, false},
    {inventory::ItemActionKind::spawn, NormalAction::Spawning, StartCondition::NotTradeMode, false, false,
     StartNotice::None, true},
    {inventory::ItemActionKind::use, NormalAction::Using, StartCondition::FromSlot, false, false, StartNotice::None,
     true},
    {inventory::ItemActionKind::grappling, NormalAction::Grappling, StartCondition::NotTradeMode, false, false,
     StartNotice::AttackWithoutRecovery, false},
};

// The row of `kind`, or null for a kind that starts nothing ("suicide" and
// the kinds that act as the bare hand).
const ActionStartRow* action_start_row(inventory::ItemActionKind kind);

// Which seat modes let a seated rider start an action. A Locked seat starts
// none.
enum class SeatModes : std::uint8_t {
  // A Free seat only (melee, spraying: the rider must be able to turn).
  Free,
  // A Free or a ShootForward seat.
  FreeOrShootForward,
};

struct SeatActionStartRow {
  inventory::ItemActionKind kind;
  TransportAction action;
  SeatModes modes;
  StartCondition condition;
  bool keeps_item;  // the state keeps a copy of the acting item's record
  bool keeps_slot;  // ... and the active slot index
  StartNotice notice;
};

inline constexpr SeatActionStartRow kSeatActionStarts[] = {
    {inventory::ItemActionKind::meleeweapon, TransportAction::TransportPunching, SeatModes::Free,
     StartCondition::None, false, false, StartNotice::Attack},
    {inventory::ItemActionKind::rangedweapon, TransportAction::TransportShooting, SeatModes::FreeOrShootForward,
     StartCondition::Ammunition, true, true, StartNotice::AttackWithoutRecovery},
    {inventory::ItemActionKind::triplebulletweapon, TransportAction::TransportShooting,
     SeatModes::FreeOrShootForward, StartCondition::AmmunitionRequired, true, true,
     StartNotice::AttackWithoutRecovery},
    {inventory::ItemActionKind::throwingweapon, TransportAction::TransportThrowing, SeatModes::FreeOrShootForward,
     StartCondition::None, true, true, StartNotice::AttackWithoutRecovery},
    {inventory::ItemActionKind::sprayweapon, TransportAction::TransportSpraying, SeatModes::Free,
     StartCondition::None, false, false, StartNotice::StartSpraying},
    {inventory::ItemActionKind::grappling, TransportAction::TransportGrappling, SeatModes::FreeOrShootForward,
     StartCondition::None, false, false, StartNotice::AttackWithoutRecovery},
};

// The seat row of `kind`, or null for a kind that starts nothing from a seat.
const SeatActionStartRow* seat_action_start_row(inventory::ItemActionKind kind);

// Whether a seat of `mode` lets `modes` start: never a Locked one.
bool seat_mode_allows(SeatModes modes, transport::TransportSeatMode mode);

// The wind-up and recovery seconds of an action; 0 for a kind without one
// and for a value that is not finite (such a timer would never end).
struct ActionTimeouts {
  double pre = 0.0;
  double post = 0.0;
};
ActionTimeouts action_timeouts(const inventory::ItemAction& action);

// The ammunition kind of a shooting action, kNoItem for any other.
inventory::ItemType ammunition_kind(const inventory::ItemAction& action);

// Puts a hat or shield held in the active slot into its own slot, and the one
// worn there (if any) into the active slot. False when the active slot holds
// neither.
bool equip_held_hat_or_shield(inventory::InventoryComponent& inventory);

// Whether the start's condition holds for the acting item (the ammunition
// test takes nothing).
bool start_condition_met(StartCondition condition, const ActingItem& acting,
                         const inventory::InventoryComponent& inventory, gamemode::GameMode mode);

// Tells the clients that see `actor` that its action started
// (`RPCPlayerAttack` with the action's timeouts, or `RPCPlayerStartSpraying`).
// Nothing is sent without a broadcast list, without an entity table or for
// an actor the table has no id for.
void announce_action_start(network::NetworkBroadcastQueue* broadcasts, const id::EntityTable* table, ecs::Entity actor,
                           StartNotice notice, const ActionTimeouts& timeouts, inventory::ItemType kind);

}  // namespace velmoran::modules::character
