#include "modules/character/action_start.h"

#include <cmath>
#include <utility>
#include <variant>

#include "modules/character/rules.h"
#include "modules/id/entity_table.h"
#include "modules/network/components.h"
#include "modules/network/protos/codec.h"
#include "modules/network/protos/rpc.msg.h"

namespace velmoran::modules::character {
namespace {

using inventory::InventoryComponent;
using inventory::ItemActionKind;

double finite_or_zero(double seconds) { return std::isfinite(seconds) ? seconds : 0.0; }

// Trades the active slot's stack with the special slot when the stack's
// action is `kind`.
bool equip_into(InventoryComponent& inventory, ReplicatedField<inventory::Slot>& special, ItemActionKind kind) {
  auto& slots = inventory.grid.slots;
  const std::uint64_t active = inventory.active_index.value;
  if (active >= slots.size()) return false;
  inventory::Slot& slot = slots[active];
  if (!slot.stack || slot.stack->item.item_action.kind != kind) return false;
  special.is_setted = true;
  special.dirty = true;
  inventory.grid.is_dirty = true;
  std::optional<inventory::ItemStack> worn = std::exchange(special.value.stack, std::nullopt);
  slot.is_dirty = true;
  special.value.stack = std::exchange(slot.stack, std::nullopt);
  slot.stack = std::move(worn);
  return true;
}

}  // namespace

bool equip_held_hat_or_shield(InventoryComponent& inventory) {
  const bool hat = equip_into(inventory, inventory.hat_slot, ItemActionKind::hat);
  const bool shield = equip_into(inventory, inventory.shield_slot, ItemActionKind::shield);
  return hat || shield;
}

const ActionStartRow* action_start_row(inventory::ItemActionKind kind) {
  for (const ActionStartRow& row : kActionStarts) {
    if (row.kind == kind) return &row;
  }
  return nullptr;
}

const SeatActionStartRow* seat_action_start_row(inventory::ItemActionKind kind) {
  for (const SeatActionStartRow& row : kSeatActionStarts) {
    if (row.kind == kind) return &row;
  }
  return nullptr;
}

bool seat_mode_allows(SeatModes modes, transport::TransportSeatMode mode) {
  switch (mode) {
    case transport::TransportSeatMode::Free: return true;
    case transport::TransportSeatMode::ShootForward: return modes == SeatModes::FreeOrShootForward;
    default: return false;
  }
}

ActionTimeouts action_timeouts(const inventory::ItemAction& action) {
  return std::visit(
      [](const auto& settings) {
        ActionTimeouts timeouts;
        if constexpr (requires { settings.pre_timeout; }) timeouts.pre = finite_or_zero(settings.pre_timeout);
        if constexpr (requires { settings.post_timeout; }) timeouts.post = finite_or_zero(settings.post_timeout);
        return timeouts;
      },
      action.settings);
}

inventory::ItemType ammunition_kind(const inventory::ItemAction& action) {
  if (const auto* ranged = action.get<inventory::RangedWeaponAction>()) return ranged->bullet_item_type;
  if (const auto* triple = action.get<inventory::TripleBulletWeaponAction>()) return triple->bullet_item_type;
  return inventory::kNoItem;
}

bool start_condition_met(StartCondition condition, const ActingItem& acting,
                         const inventory::InventoryComponent& inventory, gamemode::GameMode mode) {
  switch (condition) {
    case StartCondition::None: return true;
    case StartCondition::Ammunition:
      return has_ammunition(inventory, ammunition_kind(acting.info->item_action), AmmunitionRule::NoKindNeedsNone);
    case StartCondition::AmmunitionRequired:
      return has_ammunition(inventory, ammunition_kind(acting.info->item_action), AmmunitionRule::Required);
    case StartCondition::NotTradeMode: return mode != gamemode::GameMode::Trade;
    case StartCondition::FromSlot: return acting.stack != nullptr;
  }
  return false;
}

void announce_action_start(network::NetworkBroadcastQueue* broadcasts, const id::EntityTable* table, ecs::Entity actor,
                           StartNotice notice, const ActionTimeouts& timeouts, inventory::ItemType kind) {
  if (notice == StartNotice::None || broadcasts == nullptr || table == nullptr) return;
  const auto id = table->id_of(actor);
  if (!id) return;
  if (notice == StartNotice::StartSpraying) {
    protos::RPCPlayerStartSpraying message;
    message.id = *id;
    broadcasts->push(network::BroadcastToViewers{actor}, protos::make_message(std::move(message)));
    return;
  }
  protos::RPCPlayerAttack message;
  message.id = *id;
  message.pre_timeout = static_cast<float>(timeouts.pre);
  message.post_timeout = notice == StartNotice::Attack ? static_cast<float>(timeouts.post) : 0.0f;
  message.attack_type = 0;
  message.item_type = kind;
  broadcasts->push(network::BroadcastToViewers{actor}, protos::make_message(std::move(message)));
}

}  // namespace velmoran::modules::character
