#include "modules/character/systems/character_transport_throwing.h"

#include <optional>

#include "core/ecs/join.h"
#include "core/gameworld/system_registry.h"
#include "modules/character/action_start.h"
#include "modules/character/rules.h"
#include "modules/character/seat_link.h"
#include "modules/character/throw_release.h"

namespace velmoran::modules::character {

using inventory::InventoryComponent;

void CharacterTransportThrowingSystem::run(ecs::World& world) {
  core::gameworld::timed_run(world, timer_name, [&] {
    // Every step below is per character: with none there is nothing to do.
    if (world.read<CharacterComponent>().size() == 0) return;
    const auto& time = world.fetch<core::gameworld::Time>();
    ecs::join(world.entities(), world.write<CharacterComponent>(), world.write<InventoryComponent>(),
              world.read<TransformComponent>(), world.read<id::IdComponent>(),
              world.write<stamina::StaminaComponent>(), world.read<buff::BuffComponent>(),
              world.read<progression::SkillTreeComponent>(), world.read<transport::TransportDriverComponent>())
        .each([&](ecs::Entity entity, CharacterComponent& character, InventoryComponent& inventory,
                  const TransformComponent& transform, const id::IdComponent& id,
                  stamina::StaminaComponent& stamina, const buff::BuffComponent& buffs,
                  const progression::SkillTreeComponent& skills, const transport::TransportDriverComponent&) {
          auto* state = std::get_if<TransportState>(&character.state);
          if (state == nullptr || state->action != TransportAction::TransportThrowing) return;
          const std::optional<SeatLink> link = seat_link(world, state->seat);
          if (!link) return;

          if (!action_phase_tick(*state, &stamina, time.delta)) return;
          const inventory::ThrowingWeaponAction* action = throwing_action(state->item);
          state->phase = phase::kPost;
          if (action == nullptr) {
            state->timer = 0.0;
            return;
          }
          state->timer = action_timeouts(state->item->item_action).post;

          const ThrowRelease release{
              .form = ThrowForm::throw_from_seat,
              .discounts = settings_.stamina,
              .damage_hat_factor = ranged_damage_hat_factor(settings_.shooter_hat_damage,
                                                            settings_.pink_shooter_hat_damage, worn_hat(&inventory)),
              .hit_list = {link->vehicle},
              .reach_bonus = shoot_forward_bonus(world, *link)};
          Thrower thrower{.entity = entity, .id = id.id, .transform = transform, .inventory = inventory,
                          .stamina = stamina, .buffs = &buffs, .skills = &skills};
          release_throw(world, *action, *state->item, release, thrower, time.total, make_);
        });
  });
}

}  // namespace velmoran::modules::character
