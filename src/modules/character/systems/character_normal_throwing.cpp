/*
 * Carries a throw on foot from wind-up through release to recovery, one tick at a time. Each run
 * sets the thrower's walking velocity, then lets `action_phase_tick` advance the phase stored in
 * the character's state. When that call reports the release, the hat bonus, stamina settings and
 * ignored tags are gathered and `release_throw` performs the throw. The state then moves on to
 * recovery or back to the default state. The item being thrown is read from the state, not from
 * the inventory.
 */
#include "modules/character/systems/character_normal_throwing.h"

#include <utility>

#include "core/ecs/join.h"
#include "core/ecs/try_read.h"
#include "core/gameworld/system_registry.h"
#include "modules/character/action_start.h"
#include "modules/character/launch_aim.h"
#include "modules/character/rules.h"
#include "modules/character/throw_release.h"

namespace velmoran::modules::character {
namespace {

using inventory::InventoryComponent;

// Picks the damage factor for the worn hat. With a `snowball_hat_damage` of 1.5, a christmas hat
// gives 1.5 to a snowball and 1.0 to any other kind; other hats go through the shared ranged rule.
float throw_damage_hat_factor(const ThrowingSettings& settings, inventory::ItemType hat, entities::EntityType kind) {
  // The christmas hat strengthens snowballs only.
  if (hat == inventory::item::ChristmasHat) {
    return kind == entities::EntityType::Snowball ? settings.snowball_hat_damage : 1.0f;
  }
  return ranged_damage_hat_factor(settings.shooter_hat_damage, settings.pink_shooter_hat_damage, hat);
}

}  // namespace

void CharacterNormalThrowingSystem::run(ecs::World& world) {
  core::gameworld::timed_run(world, timer_name, [&] {
    // Every step below is per character: with none there is nothing to do.
    if (world.read<CharacterComponent>().size() == 0) return;
    const auto& time = world.fetch<core::gameworld::Time>();
    const tiled::TileMap* map = world.try_fetch<tiled::TileMap>();
    const auto* platforms = ecs::try_read<environment::PlatformInstigatorComponent>(world);
    ecs::join(world.entities(), world.write<CharacterComponent>(), world.write<InventoryComponent>(),
              world.read<InputComponent>(), world.read<SpeedComponent>(), world.read<TransformComponent>(),
              world.read<id::IdComponent>(), world.write<physics::VelocityComponent>(),
              world.write<stamina::StaminaComponent>(), world.read<buff::BuffComponent>(),
              world.read<progression::SkillTreeComponent>())
        .each([&](ecs::Entity entity, CharacterComponent& character, InventoryComponent& inventory,
                  const InputComponent& input, const SpeedComponent& speed, const TransformComponent& transform,
                  const id::IdComponent& id, physics::VelocityComponent& velocity,
                  stamina::StaminaComponent& stamina, const buff::BuffComponent& buffs,
                  const progression::SkillTreeComponent& skills) {
          auto* state = std::get_if<NormalState>(&character.state);
          if (state == nullptr || state->action != NormalAction::Throwing) return;
          const inventory::ThrowingWeaponAction* action = throwing_action(state->item);

          // Set before the phase is advanced, so waiting ticks get a fresh velocity too. The null
          // test must come first because the weight is read through `action`; a weight of 0.25
          // leaves a factor of 0.75.
          velocity.linear = action != nullptr && is_one_handed(action->hand_type)
                                ? walk_velocity(input, speed, &inventory, &stamina,
                                                tile_speed_factor(map, transform.position.value), 1.0f,
                                                1.0f - action->weight)
                                : Vec2{};

          // False ends the character's turn here, so the code below runs only on the tick that
          // releases the throw.
          if (!action_phase_tick(*state, &stamina, time.delta)) return;
          // With no throwing action there is nothing to release. A recovery of zero length lets
          // the phase tick end the state on a later run.
          if (action == nullptr) {
            state->phase = phase::kPost;
            state->timer = 0.0;
            return;
          }

          const inventory::ItemInfo& thrown = *state->item;
          const ThrowRelease release{
              .form = ThrowForm::throw_on_foot,
              .discounts = settings_.stamina,
              .damage_hat_factor =
                  throw_damage_hat_factor(settings_, worn_hat(&inventory), action->bullet_entity_type),
              .ignore_tags = launch_ignore_tags(platforms != nullptr ? platforms->get(entity) : nullptr)};
          Thrower thrower{.entity = entity, .id = id.id, .transform = transform, .inventory = inventory,
                          .stamina = stamina, .buffs = &buffs, .skills = &skills};
          release_throw(world, *action, thrown, release, thrower, time.total, make_);

          // Read before the state is replaced, since `thrown` is reached through that state. A
          // recovery of 0.4 seconds is kept in the timer; zero or less skips `kPost` and resets
          // the state in this same tick.
          const double post = action_timeouts(thrown.item_action).post;
          if (post > 0.0) {
            state->phase = phase::kPost;
            state->timer = post;
          } else {
            character.state = NormalState{};
          }
        });
  });
}

}  // namespace velmoran::modules::character
