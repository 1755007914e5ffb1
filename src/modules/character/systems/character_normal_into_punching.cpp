#include "modules/character/systems/character_normal_into_punching.h"

#include <utility>

#include "core/ecs/join.h"
#include "core/gameworld/system_registry.h"
#include "modules/character/action_start.h"
#include "modules/character/rules.h"
#include "modules/network/protos/codec.h"
#include "modules/network/protos/rpc.msg.h"

namespace velmoran::modules::character {
namespace {

using inventory::InventoryComponent;
using inventory::ItemActionKind;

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

bool start_allowed(StartCondition condition, const ActingItem& acting, const InventoryComponent& inventory,
                   gamemode::GameMode mode) {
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

}  // namespace

bool equip_held_hat_or_shield(InventoryComponent& inventory) {
  const bool hat = equip_into(inventory, inventory.hat_slot, ItemActionKind::hat);
  const bool shield = equip_into(inventory, inventory.shield_slot, ItemActionKind::shield);
  return hat || shield;
}

void CharacterNormalIntoPunchingSystem::run(ecs::World& world) {
  core::gameworld::timed_run(world, timer_name, [&] {
    const gamemode::GameMode mode = world.has_resource<gamemode::GameModeResource>()
                                        ? world.fetch<gamemode::GameModeResource>().mode
                                        : gamemode::GameMode::Standard;
    const auto* table = world.try_fetch<id::EntityTable>();
    auto* broadcasts = world.try_fetch_mut<network::NetworkBroadcastQueue>();
    ecs::join(world.entities(), world.write<InputComponent>(), world.write<CharacterComponent>(),
              world.write<InventoryComponent>())
        .each([&](ecs::Entity entity, InputComponent& input, CharacterComponent& character,
                  InventoryComponent& inventory) {
          if (!input.primary_action) return;
          const auto* state = std::get_if<NormalState>(&character.state);
          if (state == nullptr || (state->action != NormalAction::Stay && state->action != NormalAction::Move)) return;

          equip_held_hat_or_shield(inventory);

          const ActingItem acting = acting_item(inventory, hand_.record(name));
          const ActionStartRow* row = action_start_row(acting.info->item_action.kind);
          if (row == nullptr) return;
          if (row->clears_primary_action) input.primary_action = false;
          if (!start_allowed(row->condition, acting, inventory, mode)) return;

          const ActionTimeouts timeouts = action_timeouts(acting.info->item_action);
          NormalState next = timed_state(row->action, timeouts.pre);
          if (row->keeps_item) next.item = *acting.info;
          if (row->keeps_slot) next.slot = inventory.active_index.value;
          if (row->action == NormalAction::Using) next.use = UsingData{.uuid = acting.stack->uuid};
          const inventory::ItemType kind = acting.info->item_type;
          character.state = std::move(next);

          if (row->notice == StartNotice::None || broadcasts == nullptr || table == nullptr) return;
          const auto id = table->id_of(entity);
          if (!id) return;
          if (row->notice == StartNotice::StartSpraying) {
            protos::RPCPlayerStartSpraying message;
            message.id = *id;
            broadcasts->push(network::BroadcastToViewers{entity}, protos::make_message(std::move(message)));
            return;
          }
          protos::RPCPlayerAttack message;
          message.id = *id;
          message.pre_timeout = static_cast<float>(timeouts.pre);
          message.post_timeout = row->notice == StartNotice::Attack ? static_cast<float>(timeouts.post) : 0.0f;
          message.attack_type = 0;
          message.item_type = kind;
          broadcasts->push(network::BroadcastToViewers{entity}, protos::make_message(std::move(message)));
        });
  });
}

}  // namespace velmoran::modules::character
