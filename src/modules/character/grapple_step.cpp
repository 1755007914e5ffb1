#include "modules/character/grapple_step.h"

#include <cmath>
#include <limits>
#include <utility>

#include "modules/character/action_start.h"
#include "modules/character/launch_aim.h"
#include "utils/random.h"

namespace velmoran::modules::character {
namespace {

using bullet::BulletHitEntityEvent;
using bullet::BulletRemovedEvent;

// The rope length of a target that is gone or has no position: longer than
// any break distance.
constexpr float kNoRope = std::numeric_limits<float>::max();

// Seconds between two stamina pulses of the rope; a value that is no finite
// number counts as 0 (a pulse timer that is no number would never run out and
// the rope would hang for free).
float rope_pulse_timeout(const inventory::GrapplingAction& hook) {
  return std::isfinite(hook.stamina_pulse_timeout) ? hook.stamina_pulse_timeout : 0.0f;
}

template <class State>
void enter_post(State& state, double timer) {
  state.phase = phase::kGrapplePost;
  state.timer = timer;
}

// The rope ended: recovery for `.post_timeout`, or straight back to idle
// without one.
template <class State>
void end_rope(CharacterComponent& character, State& state, const inventory::ItemAction& hook) {
  const double post = action_timeouts(hook).post;
  if (post > 0.0) {
    enter_post(state, post);
  } else {
    character.state = idle_state(state);
  }
}

template <class State>
void step(CharacterComponent& character, State& state, const ActingItem& acting, const GrappleRules& rules,
          GrappleTurn& turn) {
  const inventory::GrapplingAction* hook = grappling_action(*acting.info);
  switch (state.phase) {
    case phase::kPre:
      action_phase_tick(state, &turn.stamina, turn.delta);
      return;

    case phase::kFire: {
      if (hook == nullptr) return enter_post(state, 0.0);
      spend_action_stamina(turn.discounts, hook->stamina, turn.stamina, &turn.inventory, turn.buffs, turn.skills,
                           turn.now);
      const inventory::ItemType kind = acting.info->item_type;
      const LaunchAim aim = launch_aim(turn.transform, hook->bullet_offset);
      ProjectileLaunch launch;
      launch.prefix = entities::entity_config_prefix(hook->bullet_entity_type);
      launch.ignore_tags = rules.ignore_tags;
      launch.hit_list = rules.hit_list;
      launch.launcher = turn.entity;
      launch.position = aim.position;
      launch.direction = aim.direction;
      launch.slot = turn.inventory.active_index.value;
      launch.launcher_id = turn.id;
      launch.item = kind;
      launch.second_item = inventory::kNoItem;
      launch.damage = rules.hook_deals_damage ? hook->damage : 0.0f;
      launch.distance = hook->distance + rules.reach_bonus;
      launch.durability = acting.info->durability;
      launch.speed = hook->bullet_speed + rules.reach_bonus;
      launch.kind = hook->bullet_entity_type;
      launch.allow_redirect = hook->allow_redirect;
      queue_throw(turn.world, rules.form, std::move(launch), turn.make);
      state.phase = phase::kGrappleFlying;
      if (!rules.wears) return;
      // The hook's record may leave with a stack that wears out.
      if (auto broken =
              wear_held_item(turn.entity, turn.inventory, kind, WearSearch::ActiveSlot, random::thread_generator())) {
        if (turn.broken != nullptr) report_broken_item(*broken, turn.client, *turn.broken);
      }
      return;
    }

    case phase::kGrappleFlying: {
      if (hook == nullptr) return enter_post(state, 0.0);
      const entities::EntityType hook_kind = hook->bullet_entity_type;
      for (const BulletHitEntityEvent& hit : turn.hits) {
        if (hit.owner != turn.entity || hit.kind != hook_kind) continue;
        if (const auto target_id = turn.table != nullptr ? turn.table->id_of(hit.target) : std::nullopt) {
          GrapplingComponent& rope = turn.rope;
          rope.target.set(target_id);
          if (rules.tie == RopeTie::HitPoint) rope.local_position.set(hit.offset);
          rope.min_distance = hook->min_joint_distance;
          rope.distance = hook->distance;
          rope.power = hook->joint_power;
          // The pull's speed cap, on foot as from a seat: a rope left with
          // the cap of an earlier rope (or none) would pull by that.
          rope.max_acceleration = hook->max_joint_acceleration;
        }
        state.phase = phase::kGrappleAttached;
        state.target = hit.target;
        state.pulse_timer = rope_pulse_timeout(*hook);
        return;
      }
      for (const BulletRemovedEvent& removed : turn.removals) {
        if (removed.owner == turn.entity && removed.kind == hook_kind) {
          return end_rope(character, state, acting.info->item_action);
        }
      }
      return;
    }

    case phase::kGrappleAttached: {
      if (hook == nullptr) return enter_post(state, 0.0);
      const TransformComponent* target = state.target ? turn.transforms.get(*state.target) : nullptr;
      const float length =
          target != nullptr ? distance(turn.transform.position.value, target->position.value) : kNoRope;
      if (length > hook->break_joint_distance || !turn.rope.target.value || !turn.input.primary_action) {
        return end_rope(character, state, acting.info->item_action);
      }
      state.pulse_timer -= static_cast<float>(turn.delta);
      if (state.pulse_timer < 0.0f) {
        spend_stamina_pulse(turn.discounts, hook->stamina_pulse_value, turn.stamina, &turn.inventory, turn.now,
                            rules.buffed_pulses ? turn.buffs : nullptr);
        state.pulse_timer = rope_pulse_timeout(*hook);
        // Out of breath: the rope ends through a recovery, even one of 0 seconds.
        if (turn.stamina.low_mode) enter_post(state, action_timeouts(acting.info->item_action).post);
      }
      return;
    }

    default:  // the recovery
      action_phase_tick(state, &turn.stamina, turn.delta);
      return;
  }
}

}  // namespace

const inventory::GrapplingAction* grappling_action(const inventory::ItemInfo& item) {
  if (item.item_action.kind != inventory::ItemActionKind::grappling) return nullptr;
  return item.item_action.get<inventory::GrapplingAction>();
}

void grapple_step(CharacterComponent& character, NormalState& state, const ActingItem& acting,
                  const GrappleRules& rules, GrappleTurn& turn) {
  step(character, state, acting, rules, turn);
}

void grapple_step(CharacterComponent& character, TransportState& state, const ActingItem& acting,
                  const GrappleRules& rules, GrappleTurn& turn) {
  step(character, state, acting, rules, turn);
}

}  // namespace velmoran::modules::character
