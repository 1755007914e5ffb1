/*
 * Turns a held primary action into the start of an action state. For a character in `Stay` or
 * `Move` it settles what is in the hand, looks up the row for that item's action kind, checks the
 * row's condition and replaces the state with a timed one. The order matters: the hat or shield
 * swap changes which item acts, and the announcement follows the state change.
 */
#include "modules/character/systems/character_normal_into_punching.h"

#include "core/ecs/join.h"
#include "core/gameworld/system_registry.h"
#include "modules/character/action_start.h"
#include "modules/character/rules.h"

namespace velmoran::modules::character {

using inventory::InventoryComponent;

void CharacterNormalIntoPunchingSystem::run(ecs::World& world) {
  core::gameworld::timed_run(world, timer_name, [&] {
    // Every step below is per character: with none there is nothing to do.
    if (world.read<CharacterComponent>().size() == 0) return;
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

          // Must come before `acting_item`, so that the action is chosen from what the hand holds
          // after the trade.
          equip_held_hat_or_shield(inventory);

          const ActingItem acting = acting_item(inventory, hand_.record(name));
          const ActionStartRow* row = action_start_row(acting.info->item_action.kind);
          // An item kind without a row starts nothing, and the primary action stays held.
          if (row == nullptr) return;
          // Cleared ahead of the condition, so a press whose condition fails is used up as well.
          if (row->clears_primary_action) input.primary_action = false;
          if (!start_condition_met(row->condition, acting, inventory, mode)) return;

          const ActionTimeouts timeouts = action_timeouts(acting.info->item_action);
          NormalState next = timed_state(row->action, timeouts.pre);
          // The state takes its own copy of the item, so that a later change of the hand does not
          // alter the action under way: `CharacterNormalPunchingSystem` strikes with this copy.
          if (row->keeps_item) next.item = *acting.info;
          if (row->keeps_slot) next.slot = inventory.active_index.value;
          if (row->action == NormalAction::Using) next.use = UsingData{.uuid = acting.stack->uuid};
          const inventory::ItemType kind = acting.info->item_type;
          character.state = std::move(next);

          announce_action_start(broadcasts, table, entity, row->notice, timeouts, kind);
        });
  });
}

}  // namespace velmoran::modules::character
