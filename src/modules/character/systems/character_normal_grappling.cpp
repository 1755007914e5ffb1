/*
 * Drives characters in the `Grappling` action through one tick. What is the same for all of them
 * (this run's hook hits and removals, the clock, the lookup tables, the bare hand's record) is
 * gathered once, ahead of the loop. For each grappling character the loop writes the walking
 * velocity and then passes its components and the gathered data to `grapple_step` as one
 * `GrappleTurn`. The two event readers are the state kept between runs, opened by `setup` and
 * closed by `dispose`.
 */
#include "modules/character/systems/character_normal_grappling.h"

#include <span>

#include "core/ecs/join.h"
#include "core/ecs/try_read.h"
#include "core/gameworld/system_registry.h"
#include "modules/character/grapple_step.h"
#include "modules/character/launch_aim.h"

namespace velmoran::modules::character {
namespace {

using bullet::BulletHitEntityEvent;
using bullet::BulletRemovedEvent;
using inventory::InventoryComponent;

}  // namespace

void CharacterNormalGrapplingSystem::setup(ecs::World& world) {
  // `run` calls `setup` on each tick, so `open` has to bear being repeated on a reader that is
  // already open.
  hits_.open(world);
  removals_.open(world);
}

void CharacterNormalGrapplingSystem::dispose(ecs::World& world) {
  hits_.close(world);
  removals_.close(world);
}

void CharacterNormalGrapplingSystem::run(ecs::World& world) {
  core::gameworld::timed_run(world, timer_name, [&] {
    setup(world);
    // Read once, ahead of the return for no characters, and shared by the whole loop: each grapple
    // is judged against the same events.
    const std::span<const BulletHitEntityEvent> hits = hits_.read(world);
    const std::span<const BulletRemovedEvent> removals = removals_.read(world);
    const auto& time = world.fetch<core::gameworld::Time>();
    // The entity table and the platform components may be absent from the world; both are then
    // null and are passed on as such.
    const auto* table = world.try_fetch<id::EntityTable>();
    const auto* platforms = ecs::try_read<environment::PlatformInstigatorComponent>(world);
    const auto& transforms = world.read<TransformComponent>();
    auto& clients = world.write<network::NetworkComponent>();
    auto& broken_items = world.fetch_mut<ecs::EventChannel<inventory::BreakItemEvent>>();
    const inventory::ItemInfo& bare_hand = hand_.record(timer_name);
    // Every step below is per character: with none there is nothing to do.
    if (world.read<CharacterComponent>().size() == 0) return;
    // A character lacking one of these components is left out. The clients are joined as const
    // because the join only has to prove that one exists; the writable pointer is fetched below,
    // for grappling characters alone.
    ecs::join(world.entities(), transforms, world.write<CharacterComponent>(), world.write<InventoryComponent>(),
              world.read<InputComponent>(), world.read<SpeedComponent>(), world.read<id::IdComponent>(),
              world.write<physics::VelocityComponent>(), world.write<stamina::StaminaComponent>(),
              world.write<GrapplingComponent>(), world.read<buff::BuffComponent>(),
              world.read<progression::SkillTreeComponent>(), std::as_const(clients))
        .each([&](ecs::Entity entity, const TransformComponent& transform, CharacterComponent& character,
                  InventoryComponent& inventory, const InputComponent& input, const SpeedComponent& speed,
                  const id::IdComponent& id, physics::VelocityComponent& velocity,
                  stamina::StaminaComponent& stamina, GrapplingComponent& rope, const buff::BuffComponent& buffs,
                  const progression::SkillTreeComponent& skills, const network::NetworkComponent&) {
          auto* state = std::get_if<NormalState>(&character.state);
          if (state == nullptr || state->action != NormalAction::Grappling) return;
          // The hook is whatever grappling item is in hand now: switching away
          // ends the grapple.
          const ActingItem acting = acting_item(inventory, bare_hand);
          const inventory::GrapplingAction* hook = grappling_action(*acting.info);

          // Written on every grappling tick, so no velocity of an earlier state lingers. A
          // one-handed hook of weight 0.25 leaves a share of 1 - 0.25 = 0.75 to walk with; the
          // tile factor is fixed at 1, so the ground is not counted. A two-handed hook, or none,
          // gives zero velocity.
          velocity.linear = hook != nullptr && is_one_handed(hook->hand_type)
                                ? walk_velocity(input, speed, &inventory, &stamina, 1.0f, 1.0f, 1.0f - hook->weight)
                                : Vec2{};

          GrappleRules rules;
          // The ignored tags matter for the launch, so they are worked out just for a character
          // that enters this step in `Fire`; in other phases the rules keep their defaults.
          if (state->phase == phase::kFire) {
            rules.ignore_tags = launch_ignore_tags(platforms != nullptr ? platforms->get(entity) : nullptr);
          }
          // Built anew for each character and mostly made of references into this run's data, so
          // it must not be kept beyond the call below.
          GrappleTurn turn{.world = world, .entity = entity, .id = id.id, .transform = transform,
                           .inventory = inventory, .input = input, .stamina = stamina, .rope = rope,
                           .buffs = &buffs, .skills = &skills, .client = clients.get_mut(entity),
                           .broken = &broken_items, .hits = hits, .removals = removals, .transforms = transforms,
                           .table = table, .discounts = stamina_, .delta = time.delta, .now = time.total,
                           .make = make_};
          grapple_step(character, *state, acting, rules, turn);
        });
  });
}

}  // namespace velmoran::modules::character
