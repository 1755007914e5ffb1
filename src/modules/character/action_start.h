#pragma once
// Which on-foot action each item action kind starts, what the start needs,
// what the new state keeps and what the clients are told: one row per kind,
// read by `character_normal_into_punching`.
#include <cstdint>
#include <span>

#include "modules/character/components.h"
#include "modules/inventory/item_info.h"

namespace velmoran::modules::character {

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

// The wind-up and recovery seconds of an action; 0 for a kind without one
// and for a value that is not finite (such a timer would never end).
struct ActionTimeouts {
  double pre = 0.0;
  double post = 0.0;
};
ActionTimeouts action_timeouts(const inventory::ItemAction& action);

// The ammunition kind of a shooting action, kNoItem for any other.
inventory::ItemType ammunition_kind(const inventory::ItemAction& action);

}  // namespace velmoran::modules::character
