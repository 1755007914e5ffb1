/*
 * Carries a melee attack on foot from wind-up (`Pre`) through the strike (`Fire`) to recovery. Two
 * items take part: the copy stored in the state decides reach, damage, stamina and recovery, while
 * the item in the hand now is the one that wears. Each tick first writes a walking velocity, which
 * a dash may then replace. `hits_` serves both as the list of targets and as the list of what
 * could block a dash, so it has to be filled for the current attacker before `any_blocks` is
 * asked.
 */
#include "modules/character/systems/character_normal_punching.h"

#include <algorithm>
#include <cmath>
#include <optional>

#include "core/ecs/join.h"
#include "core/ecs/try_read.h"
#include "core/gameworld/system_registry.h"
#include "modules/character/action_start.h"
#include "modules/character/melee_damage.h"
#include "modules/character/melee_reach.h"
#include "modules/character/rules.h"
#include "modules/physics/collision_groups.h"
#include "modules/physics/hit_geometry.h"
#include "utils/random.h"

namespace velmoran::modules::character {
namespace {

using inventory::InventoryComponent;
using inventory::ItemInfo;
using inventory::MeleeWeaponAction;

// A plain search of the selected skills; an empty selection has learned nothing.
bool learned(const progression::SkillTreeComponent& skills, progression::Skill skill) {
  return std::find(skills.selected_skills.begin(), skills.selected_skills.end(), skill) !=
         skills.selected_skills.end();
}

}  // namespace

void CharacterNormalPunchingSystem::run(ecs::World& world) {
  core::gameworld::timed_run(world, timer_name, [&] {
    const auto& time = world.fetch<core::gameworld::Time>();
    const tiled::TileMap* map = world.try_fetch<tiled::TileMap>();
    const physics::CollisionGroups blockable = physics::collision_groups_for(physics::CollisionGroupKind::DefaultGroup);
    const auto& physics_components = world.read<physics::PhysicsComponent>();
    // The memo is a member and outlives the run, so it is told of each new run, even one without
    // characters.
    relations_memo_.next_run();
    // Every step below is per character: with none there is nothing to do.
    if (world.read<CharacterComponent>().size() == 0) return;
    // Built when a dash first meets a solid body, then shared by the later checks of the run; a
    // run without such a meeting never builds it.
    std::optional<damage::EntityRelations> relations;

    // Stands in the way of a dash: an unrelated, solid body that collides
    // with characters.
    const auto blocks = [&](ecs::Entity attacker, ecs::Entity target) {
      // The attacker can be in its own list of hits and must not block itself.
      if (target == attacker || !world.is_alive(target)) return false;
      const physics::PhysicsComponent* body = physics_components.get(target);
      if (body == nullptr || body->is_sensor || !physics::groups_interact(body->collision_groups, blockable)) {
        return false;
      }
      if (!relations) relations.emplace(world, &relations_memo_);
      return relations->relation(attacker, target) == 0;
    };
    // Looks at whatever `hits_` holds at the moment; an empty list blocks nothing.
    const auto any_blocks = [&](ecs::Entity attacker) {
      return std::any_of(hits_.begin(), hits_.end(), [&](ecs::Entity e) { return blocks(attacker, e); });
    };

    ecs::join(world.entities(), physics_components, world.read<TransformComponent>(),
              world.write<CharacterComponent>(), world.write<InventoryComponent>(), world.read<InputComponent>(),
              world.read<SpeedComponent>(), world.write<physics::VelocityComponent>(),
              world.write<network::NetworkComponent>(), world.write<stamina::StaminaComponent>(),
              world.read<buff::BuffComponent>(), world.read<progression::SkillTreeComponent>())
        .each([&](ecs::Entity entity, const physics::PhysicsComponent& physics, const TransformComponent& transform,
                  CharacterComponent& character, InventoryComponent& inventory, const InputComponent& input,
                  const SpeedComponent& speed, physics::VelocityComponent& velocity,
                  network::NetworkComponent& client, stamina::StaminaComponent& stamina,
                  const buff::BuffComponent& buffs, const progression::SkillTreeComponent& skills) {
          auto* state = std::get_if<NormalState>(&character.state);
          if (state == nullptr || state->action != NormalAction::Punching) return;

          // The weapon that started the attack; the held item may differ by now.
          static const ItemInfo kNoWeapon;
          // Static, so that the reference stays valid when the state carries no item.
          const ItemInfo& weapon = state->item ? *state->item : kNoWeapon;
          const MeleeWeaponAction* melee = weapon.item_action.get<MeleeWeaponAction>();
          const ItemInfo& held = *acting_item(inventory, hand_.record(timer_name), HandStandIns::Hats).info;
          // Compares item types, so changing to another item of the same type does not count as a
          // change.
          const bool held_changed = held.item_type != weapon.item_type;
          // Copied out of the held record now, because the wear step that uses them comes after
          // changes to the state and itself alters the inventory.
          const inventory::ItemType held_kind = held.item_type;
          const bool breakable = held.has_durability;

          // Walking while punching.
          const bool rocket_hat = worn_hat(&inventory) == kRocketHat;
          const bool maneuverable = learned(skills, kSkillManeuverability);
          const bool one_handed = melee != nullptr && is_one_handed(melee->hand_type);
          float weight = melee != nullptr ? melee->weight : 0.0f;
          // The hat and the skill each take 0.1 off, but only from a weight above 0.1, so it never
          // turns negative. A weight of 0.35 with both falls to 0.25 and then 0.15, which leaves a
          // walking share of 0.85; a weight of 0.15 falls to 0.05 with the hat and the skill then
          // changes nothing.
          if (rocket_hat && weight > 0.1f) weight -= 0.1f;
          if (maneuverable && weight > 0.1f) weight -= 0.1f;
          // A weapon that is not one-handed needs the hat or the skill to walk at all, and walks
          // at the `rocket_hat_walk` share whichever of the two allows it.
          const float hand = one_handed ? 1.0f : settings_.rocket_hat_walk;
          const bool may_walk = one_handed || rocket_hat || maneuverable;
          const float tile = tile_speed_factor(map, transform.position.value);
          velocity.linear = may_walk ? walk_velocity(input, speed, &inventory, &stamina, tile, hand, 1.0f - weight)
                                     : Vec2{};

          const float rotation = transform.rotation.value;
          // True only with a melee action present; `dash` relies on this when it reads `melee`
          // without a check.
          const bool dodges = melee != nullptr && melee->dodge > kDodgeThreshold;
          // The dash: forward at the dodge share of the base speed, no tile factor.
          const auto dash = [&] {
            const float low = stamina.low_mode ? stamina.movement_slowdown : 1.0f;
            // A speed of 4, a multiplier of 1, a dodge of 0.5 and a shield weight of 1 give 2,
            // which at rotation 0 is (2, 0). In low stamina with a slowdown of 0.5 it is 1.
            const float factor =
                speed.speed * speed.multiplier * melee->dodge * low * (1.0f / shield_weight(&inventory));
            return Vec2{std::cos(rotation) * factor, std::sin(rotation) * factor};
          };
          // Wears an item of the type held at the start of this tick; the client and the event
          // channel hear of it only when it broke.
          const auto wear = [&] {
            const auto worn_out = wear_held_item(entity, inventory, held_kind, WearSearch::HeldKind,
                                                 random::thread_generator());
            if (worn_out) report_broken_item(*worn_out, &client, world.fetch_mut<ecs::EventChannel<inventory::BreakItemEvent>>());
          };
          const MeleeReach reach{.origin = transform.position.value,
                                 .rotation = rotation,
                                 .own_radius = physics::physics_shape_radius(physics),
                                 .fan_angle = melee != nullptr ? melee->attack_angle : 0.0f};

          switch (state->phase) {
            case phase::kPre: {
              bool wears = false;
              // The timer is tested before it is stepped: the tick that takes it below zero still
              // ends in `Pre`, the next one changes to `Fire`, and the strike falls on the one
              // after. A timer of exactly 0 is stepped once more.
              if (state->timer < 0.0) {
                state->phase = phase::kFire;
                // A dodge weapon wears for the dash itself, once at this change of phase and
                // whether or not it met anything; the strike can wear it again.
                wears = dodges;
              } else {
                state->timer = action_timer_step(state->timer, &stamina, time.delta);
              }
              if (dodges) {
                // Cleared first because the buffer may hold another attacker's targets. A weapon
                // at or above `kAllRoundAttackAngle` gathers nothing here, so its wind-up dash
                // finds no obstacle.
                hits_.clear();
                if (melee->attack_angle < kAllRoundAttackAngle) {
                  gather_melee_targets(world, *melee, reach, hits_);
                }
                // Asked anew on each tick of the wind-up; while something blocks, the walking
                // velocity set above stands.
                if (!any_blocks(entity)) velocity.linear = dash();
              }
              if (wears) wear();
              return;
            }
            case phase::kFire: {
              // Without a melee action there is nothing to strike with: the attack ends with no
              // stamina spent and no wear.
              if (melee == nullptr) {
                enter_recovery(*state, 0.0);
                return;
              }
              // Paid before the targets are known, so a strike into the air costs the same.
              spend_action_stamina(settings_.stamina, melee->stamina, stamina, &inventory, &buffs, &skills,
                                   time.total);
              gather_melee_targets(world, *melee, reach, hits_);
              // Has to come before the checks for an empty list; otherwise the attacker would take
              // its own damage, and a miss would count as a hit and wear the item.
              std::erase(hits_, entity);
              // A hit wears the held item only if that item has durability, whatever the weapon of
              // the attack was.
              const bool wears = !hits_.empty() && breakable;
              if (!hits_.empty()) {
                // The damage comes from the weapon that began the attack; `held_changed` goes
                // along to tell that the hand holds another type by now.
                append_melee_damage(world.fetch_mut<damage::DamageEvents>().events, hits_, std::nullopt, entity,
                                    *melee, weapon.item_type, on_foot_melee(held_changed));
              }
              // The strike's own targets decide here, all-round weapons included, so an unrelated
              // solid body that was hit stops the dash. A changed hand forgoes it.
              if (dodges && !held_changed && !any_blocks(entity)) velocity.linear = dash();
              // The recovery time, too, belongs to the weapon that began the attack.
              enter_recovery(*state, action_timeouts(weapon.item_action).post);
              if (wears) wear();
              return;
            }
            default:  // the recovery
              // The result is not needed: the strike was made in `Fire`, and this call only runs
              // the recovery down.
              action_phase_tick(*state, &stamina, time.delta);
              return;
          }
        });
  });
}

}  // namespace velmoran::modules::character
