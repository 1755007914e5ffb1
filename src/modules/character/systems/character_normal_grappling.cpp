#include "modules/character/systems/character_normal_grappling.h"

#include <cmath>
#include <limits>
#include <span>
#include <utility>

#include "core/ecs/join.h"
#include "core/ecs/try_read.h"
#include "core/gameworld/system_registry.h"
#include "modules/character/action_start.h"
#include "modules/character/launch_aim.h"
#include "utils/random.h"

namespace velmoran::modules::character {
namespace {

using bullet::BulletHitEntityEvent;
using bullet::BulletRemovedEvent;
using inventory::InventoryComponent;

// The rope length of a target that is gone or has no position: longer than
// any break distance.
constexpr float kNoRope = std::numeric_limits<float>::max();

// Seconds between two stamina pulses of the rope; a value that is no finite
// number counts as 0 (a pulse timer that is no number would never run out and
// the rope would hang for free).
float rope_pulse_timeout(const inventory::GrapplingAction& hook) {
  return std::isfinite(hook.stamina_pulse_timeout) ? hook.stamina_pulse_timeout : 0.0f;
}

const inventory::GrapplingAction* grappling_action(const inventory::ItemInfo& item) {
  if (item.item_action.kind != inventory::ItemActionKind::grappling) return nullptr;
  return item.item_action.get<inventory::GrapplingAction>();
}

void enter_post(NormalState& state, double timer) {
  state.phase = phase::kGrapplePost;
  state.timer = timer;
}

// The rope ended: recovery for `.post_timeout`, or straight to standing
// without one.
void end_rope(CharacterComponent& character, NormalState& state, const inventory::ItemAction& hook) {
  const double post = action_timeouts(hook).post;
  if (post > 0.0) {
    enter_post(state, post);
  } else {
    character.state = NormalState{};
  }
}

}  // namespace

void CharacterNormalGrapplingSystem::setup(ecs::World& world) {
  if (!hits_) hits_ = world.fetch_mut<ecs::EventChannel<BulletHitEntityEvent>>().register_reader();
  if (!removals_) removals_ = world.fetch_mut<ecs::EventChannel<BulletRemovedEvent>>().register_reader();
}

void CharacterNormalGrapplingSystem::dispose(ecs::World& world) {
  if (hits_) {
    if (auto* channel = world.try_fetch_mut<ecs::EventChannel<BulletHitEntityEvent>>()) {
      channel->unregister_reader(*hits_);
    }
    hits_.reset();
  }
  if (removals_) {
    if (auto* channel = world.try_fetch_mut<ecs::EventChannel<BulletRemovedEvent>>()) {
      channel->unregister_reader(*removals_);
    }
    removals_.reset();
  }
}

void CharacterNormalGrapplingSystem::run(ecs::World& world) {
  core::gameworld::timed_run(world, timer_name, [&] {
    setup(world);
    const std::span<const BulletHitEntityEvent> hits =
        world.fetch<ecs::EventChannel<BulletHitEntityEvent>>().read(*hits_);
    const std::span<const BulletRemovedEvent> removals =
        world.fetch<ecs::EventChannel<BulletRemovedEvent>>().read(*removals_);
    const auto& time = world.fetch<core::gameworld::Time>();
    const auto* table = world.try_fetch<id::EntityTable>();
    const auto* platforms = ecs::try_read<environment::PlatformInstigatorComponent>(world);
    const auto& transforms = world.read<TransformComponent>();
    auto& clients = world.write<network::NetworkComponent>();
    auto& broken_items = world.fetch_mut<ecs::EventChannel<inventory::BreakItemEvent>>();
    const inventory::ItemInfo& bare_hand = hand_.record(timer_name);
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

          velocity.linear = hook != nullptr && is_one_handed(hook->hand_type)
                                ? walk_velocity(input, speed, &inventory, &stamina, 1.0f, 1.0f, 1.0f - hook->weight)
                                : Vec2{};

          switch (state->phase) {
            case phase::kPre:
              action_phase_tick(*state, &stamina, time.delta);
              return;

            case phase::kFire: {
              if (hook == nullptr) return enter_post(*state, 0.0);
              spend_action_stamina(stamina_, hook->stamina, stamina, &inventory, &buffs, &skills, time.total);
              const inventory::ItemType kind = acting.info->item_type;
              const LaunchAim aim = launch_aim(transform, hook->bullet_offset);
              ProjectileLaunch launch;
              launch.prefix = entities::entity_config_prefix(hook->bullet_entity_type);
              launch.ignore_tags = launch_ignore_tags(platforms != nullptr ? platforms->get(entity) : nullptr);
              launch.launcher = entity;
              launch.position = aim.position;
              launch.direction = aim.direction;
              launch.slot = inventory.active_index.value;
              launch.launcher_id = id.id;
              launch.item = kind;
              launch.second_item = inventory::kNoItem;
              launch.damage = hook->damage;
              launch.distance = hook->distance;
              launch.durability = acting.info->durability;
              launch.speed = hook->bullet_speed;
              launch.kind = hook->bullet_entity_type;
              launch.allow_redirect = hook->allow_redirect;
              queue_throw(world, ThrowForm::hook_on_foot, std::move(launch), make_);
              state->phase = phase::kGrappleFlying;
              // The hook's record may leave with a stack that wears out.
              if (auto broken =
                      wear_held_item(entity, inventory, kind, WearSearch::ActiveSlot, random::thread_generator())) {
                report_broken_item(*broken, clients.get_mut(entity), broken_items);
              }
              return;
            }

            case phase::kGrappleFlying: {
              if (hook == nullptr) return enter_post(*state, 0.0);
              const entities::EntityType hook_kind = hook->bullet_entity_type;
              for (const BulletHitEntityEvent& hit : hits) {
                if (hit.owner != entity || hit.kind != hook_kind) continue;
                if (const auto target_id = table != nullptr ? table->id_of(hit.target) : std::nullopt) {
                  rope.target.set(target_id);
                  rope.local_position.set(hit.offset);
                  rope.min_distance = hook->min_joint_distance;
                  rope.distance = hook->distance;
                  rope.power = hook->joint_power;
                }
                state->phase = phase::kGrappleAttached;
                state->target = hit.target;
                state->pulse_timer = rope_pulse_timeout(*hook);
                return;
              }
              for (const BulletRemovedEvent& removed : removals) {
                if (removed.owner == entity && removed.kind == hook_kind) return end_rope(character, *state, acting.info->item_action);
              }
              return;
            }

            case phase::kGrappleAttached: {
              if (hook == nullptr) return enter_post(*state, 0.0);
              const TransformComponent* target =
                  state->target ? transforms.get(*state->target) : nullptr;
              const float length =
                  target != nullptr ? distance(transform.position.value, target->position.value) : kNoRope;
              if (length > hook->break_joint_distance || !rope.target.value || !input.primary_action) {
                return end_rope(character, *state, acting.info->item_action);
              }
              state->pulse_timer -= static_cast<float>(time.delta);
              if (state->pulse_timer < 0.0f) {
                spend_stamina_pulse(stamina_, hook->stamina_pulse_value, stamina, &inventory, time.total);
                state->pulse_timer = rope_pulse_timeout(*hook);
                // Out of breath: the rope ends through a recovery, even one of 0 seconds.
                if (stamina.low_mode) {
                  enter_post(*state, action_timeouts(acting.info->item_action).post);
                }
              }
              return;
            }

            default:  // the recovery
              action_phase_tick(*state, &stamina, time.delta);
              return;
          }
        });
  });
}

}  // namespace velmoran::modules::character
