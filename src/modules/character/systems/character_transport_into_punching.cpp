/*
 * Turns a held primary action into a seat action for riders in TransportStay. The checks run from
 * cheap to specific: state and button, seat mode, then the table row for the acting item's kind
 * with its own modes and start condition. Only when all pass is the state replaced, starting in
 * the wind-up phase, and the start announced.
 */
#include "modules/character/systems/character_transport_into_punching.h"

#include <utility>

#include "core/ecs/join.h"
#include "core/gameworld/system_registry.h"
#include "modules/character/action_start.h"
#include "modules/character/rules.h"
#include "modules/character/seat_link.h"

namespace velmoran::modules::character {

using inventory::InventoryComponent;

void CharacterTransportIntoPunchingSystem::run(ecs::World& world) {
  core::gameworld::timed_run(world, timer_name, [&] {
    // Every step below is per character: with none there is nothing to do.
    if (world.read<CharacterComponent>().size() == 0) return;
    const auto* table = world.try_fetch<id::EntityTable>();
    auto* broadcasts = world.try_fetch_mut<network::NetworkBroadcastQueue>();
    ecs::join(world.entities(), world.read<InputComponent>(), world.write<CharacterComponent>(),
              world.read<transport::TransportDriverComponent>(), world.write<InventoryComponent>())
        .each([&](ecs::Entity entity, const InputComponent& input, CharacterComponent& character,
                  const transport::TransportDriverComponent&, InventoryComponent& inventory) {
          const auto* seated = std::get_if<TransportState>(&character.state);
          if (seated == nullptr || seated->action != TransportAction::TransportStay || !input.primary_action) return;
          const std::optional<transport::TransportSeatMode> mode = seat_mode(world, seated->seat);
          if (!mode || !seat_mode_allows(SeatModes::FreeOrShootForward, *mode)) return;

          // Has to come before the acting item is looked up, so that the choice below is made from
          // the hand as equipping left it. It stays done even when a later check refuses the
          // start.
          equip_held_hat_or_shield(inventory);

          const ActingItem acting = acting_item(inventory, hand_.record(name));
          const SeatActionStartRow* row = seat_action_start_row(acting.info->item_action.kind);
          // The first mode check lets Free and ShootForward through alike; this one narrows it per
          // action, so a row that allows only Free refuses a ShootForward seat.
          if (row == nullptr || !seat_mode_allows(row->modes, *mode)) return;
          // The game mode limits no seat action.
          if (!start_condition_met(row->condition, acting, inventory, gamemode::GameMode::Standard)) return;

          const ActionTimeouts timeouts = action_timeouts(acting.info->item_action);
          // `seated` points into character.state, so the seat is copied into a complete new state
          // before the assignment below overwrites the old one.
          TransportState next{.action = row->action, .seat = seated->seat, .phase = phase::kPre,
                              .timer = timeouts.pre};
          // The record is stored by value: a shot is later fired from this copy even if the hand
          // has changed by then.
          if (row->keeps_item) next.item = *acting.info;
          if (row->keeps_slot) next.slot = inventory.active_index.value;
          const inventory::ItemType kind = acting.info->item_type;
          character.state = std::move(next);

          announce_action_start(broadcasts, table, entity, row->notice, timeouts, kind);
        });
  });
}

}  // namespace velmoran::modules::character
