/*
 * Carries a seated rider's shot from wind-up through release to recovery. action_phase_tick runs
 * the timers and lets the code below it through only on the tick of release. The shot is then
 * worked out from the item record kept in the state, while stamina, buffs, inventory and position
 * are those of the present tick. release_shot does the firing, told by a ShotRelease what differs
 * for a seat.
 */
#include "modules/character/systems/character_transport_shooting.h"

#include <optional>
#include <utility>

#include "core/ecs/join.h"
#include "core/gameworld/system_registry.h"
#include "modules/character/action_start.h"
#include "modules/character/rules.h"
#include "modules/character/seat_link.h"
#include "modules/character/shot_release.h"

namespace velmoran::modules::character {

using inventory::InventoryComponent;

void CharacterTransportShootingSystem::run(ecs::World& world) {
  core::gameworld::timed_run(world, timer_name, [&] {
    // Every step below is per character: with none there is nothing to do.
    if (world.read<CharacterComponent>().size() == 0) return;
    const auto& time = world.fetch<core::gameworld::Time>();
    auto& broken_items = world.fetch_mut<ecs::EventChannel<inventory::BreakItemEvent>>();
    ecs::join(world.entities(), world.write<CharacterComponent>(), world.write<InventoryComponent>(),
              world.read<TransformComponent>(), world.read<id::IdComponent>(),
              world.write<network::NetworkComponent>(), world.write<stamina::StaminaComponent>(),
              world.read<buff::BuffComponent>(), world.read<progression::SkillTreeComponent>(),
              world.read<transport::TransportDriverComponent>())
        .each([&](ecs::Entity entity, CharacterComponent& character, InventoryComponent& inventory,
                  const TransformComponent& transform, const id::IdComponent& id, network::NetworkComponent& client,
                  stamina::StaminaComponent& stamina, const buff::BuffComponent& buffs,
                  const progression::SkillTreeComponent& skills, const transport::TransportDriverComponent&) {
          auto* state = std::get_if<TransportState>(&character.state);
          if (state == nullptr || state->action != TransportAction::TransportShooting) return;
          const std::optional<SeatLink> link = seat_link(world, state->seat);
          // Comes before the timer, so without a vehicle the wind-up stands still and no shot
          // leaves; it also makes sure the release below has a vehicle to exempt.
          if (!link) return;

          if (!action_phase_tick(*state, &stamina, time.delta)) return;

          // Empty in two cases: the state carries no item, or the item's action is not a shot.
          // Past the check below, `state->item` is therefore known to be set and is used without
          // another test.
          const std::optional<ShotSpec> spec = state->item ? shot_spec(state->item->item_action) : std::nullopt;
          // Set before the check so that both outcomes leave the firing tick behind. Without a
          // spec the recovery lasts zero seconds and nothing is fired or spent.
          state->phase = phase::kPost;
          if (!spec) {
            state->timer = 0.0;
            return;
          }
          state->timer = action_timeouts(state->item->item_action).post;

          // Both the single and the triple form are filled in, because which one applies depends
          // on the spec. They share one set of stamina discounts here. The vehicle goes into the
          // hit list so that the projectiles pass it by.
          ShotRelease release{.single_form = ShotForm::single_from_seat,
                              .triple_form = ShotForm::triple_from_seat,
                              .single_discounts = settings_.stamina,
                              .triple_discounts = settings_.stamina,
                              .shooter_hat_damage = settings_.shooter_hat_damage,
                              .pink_shooter_hat_damage = settings_.pink_shooter_hat_damage,
                              .hit_list = {link->vehicle},
                              .reach_bonus = shoot_forward_bonus(world, *link)};
          Shooter shooter{.entity = entity, .id = id.id, .transform = transform, .inventory = inventory,
                          .stamina = stamina, .buffs = &buffs, .skills = &skills, .client = &client};
          // The item type comes from the stored record, not from the hand, so switching items
          // during the wind-up does not change what is fired.
          release_shot(world, *spec, state->item->item_type, release, shooter, time.total, broken_items, make_);
        });
  });
}

}  // namespace velmoran::modules::character
