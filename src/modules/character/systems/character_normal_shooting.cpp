/*
 * Advances each character whose NormalState is Shooting by one step a tick. The shot comes from
 * the item kept in the state, not from a fresh look at the hand, and shot_spec turns it into the
 * ShotSpec that steers both the walk and the launch. Until action_phase_tick reports the firing
 * tick, this code sets only the velocity; on that tick it moves the state on to recovery and hands
 * the launch to release_shot.
 */
#include "modules/character/systems/character_normal_shooting.h"

#include "core/ecs/join.h"
#include "core/ecs/try_read.h"
#include "core/gameworld/system_registry.h"
#include "modules/character/action_start.h"
#include "modules/character/launch_aim.h"
#include "modules/character/rules.h"
#include "modules/character/shot_release.h"

namespace velmoran::modules::character {
namespace {

using inventory::InventoryComponent;

// A triple shot's stamina cost takes no hat, buff or skill discount on foot.
constexpr StaminaCostMultipliers kUndiscounted{1.0f, 1.0f, 1.0f, 1.0f};

}  // namespace

void CharacterNormalShootingSystem::run(ecs::World& world) {
  core::gameworld::timed_run(world, timer_name, [&] {
    // Every step below is per character: with none there is nothing to do.
    if (world.read<CharacterComponent>().size() == 0) return;
    const auto& time = world.fetch<core::gameworld::Time>();
    const tiled::TileMap* map = world.try_fetch<tiled::TileMap>();
    const auto* platforms = ecs::try_read<environment::PlatformInstigatorComponent>(world);
    // The join below sees this storage as const and uses it to require a client; the mutable
    // component is taken with get_mut only for a character that fires.
    auto& clients = world.write<network::NetworkComponent>();
    auto& broken_items = world.fetch_mut<ecs::EventChannel<inventory::BreakItemEvent>>();
    ecs::join(world.entities(), world.write<CharacterComponent>(), world.write<InventoryComponent>(),
              world.read<InputComponent>(), world.read<SpeedComponent>(), world.read<TransformComponent>(),
              world.read<id::IdComponent>(), world.write<physics::VelocityComponent>(),
              world.write<stamina::StaminaComponent>(), world.read<buff::BuffComponent>(),
              world.read<progression::SkillTreeComponent>(), std::as_const(clients))
        .each([&](ecs::Entity entity, CharacterComponent& character, InventoryComponent& inventory,
                  const InputComponent& input, const SpeedComponent& speed, const TransformComponent& transform,
                  const id::IdComponent& id, physics::VelocityComponent& velocity,
                  stamina::StaminaComponent& stamina, const buff::BuffComponent& buffs,
                  const progression::SkillTreeComponent& skills, const network::NetworkComponent&) {
          auto* state = std::get_if<NormalState>(&character.state);
          if (state == nullptr || state->action != NormalAction::Shooting) return;
          // Empty when the state holds no item or its action is no shot. The character then stands
          // still, and the firing tick passes without a launch.
          const std::optional<ShotSpec> spec = state->item ? shot_spec(state->item->item_action) : std::nullopt;

          // The other branch writes a zero velocity rather than leaving the field alone, since the
          // speed from before the action would otherwise stay in it.
          velocity.linear = spec && spec->one_handed
                                ? walk_velocity(input, speed, &inventory, &stamina,
                                                tile_speed_factor(map, transform.position.value), 1.0f,
                                                spec->walk_factor)
                                : Vec2{};

          if (!action_phase_tick(*state, &stamina, time.delta)) return;

          // Set ahead of the test for a spec, so that both ways out of the firing tick leave the
          // firing phase.
          state->phase = phase::kPost;
          if (!spec) {
            state->timer = 0.0;
            return;
          }
          // A filled spec implies that state->item is set, which is what makes this dereference
          // and the one in the release_shot call valid.
          state->timer = action_timeouts(state->item->item_action).post;

          // A world without platform storage and a shooter without the component both hand
          // launch_ignore_tags a null pointer.
          ShotRelease release{
              .single_discounts = settings_.stamina,
              .triple_discounts = kUndiscounted,
              .shooter_hat_damage = settings_.shooter_hat_damage,
              .pink_shooter_hat_damage = settings_.pink_shooter_hat_damage,
              .sniper_hat = SniperHatFactors{settings_.sniper_hat_speed, settings_.sniper_hat_distance},
              .ignore_tags = launch_ignore_tags(platforms != nullptr ? platforms->get(entity) : nullptr)};
          Shooter shooter{.entity = entity, .id = id.id, .transform = transform, .inventory = inventory,
                          .stamina = stamina, .buffs = &buffs, .skills = &skills, .client = clients.get_mut(entity)};
          release_shot(world, *spec, state->item->item_type, release, shooter, time.total, broken_items, make_);
        });
  });
}

}  // namespace velmoran::modules::character
