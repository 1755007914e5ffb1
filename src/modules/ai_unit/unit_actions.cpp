/*
 * Runs one leaf of a unit's behaviour tree per call. unit_behavior_action checks the number and
 * wraps the unit's records in a short-lived UnitActions, whose run picks the branch. What must
 * last between calls sits in the unit's data component: arm_weapon stores the weapon record and
 * both attack timers there, announce_attack sends the timers out, the two waits count them down
 * and strike uses the record. A tree therefore has to arm before it announces, waits or strikes.
 */
#include "modules/ai_unit/unit_actions.h"

#include <optional>
#include <utility>

#include "modules/physics/hit_geometry.h"

namespace velmoran::modules::ai_unit {
namespace {

using core::behavior_tree::Answer;
using core::behavior_tree::Status;

// The second value is 0 unless the caller passes one: walking, path and closing-in leaves hand
// back dt, while the checks, the waits and the strike answer with 0.
Answer running(double remaining = 0.0) { return {Status::Running, remaining}; }
Answer success(double remaining = 0.0) { return {Status::Success, remaining}; }
Answer failure(double remaining = 0.0) { return {Status::Failure, remaining}; }

class UnitActions {
 public:
  // Keeps references, so the object must not outlive the unit and the world data. The position is
  // copied once, and every distance in one action is measured from that same point.
  UnitActions(Unit& unit, UnitWorld& w) : u_(unit), w_(w), d_(unit.data), position_(unit.transform.position.value) {}

  Answer run(UnitAction kind, double dt) {
    switch (kind) {
      case UnitAction::OutsideSoftLimit:
        // Running is the "yes" of this check. The comparison is strict: with a limit of 10, a
        // distance of 10 answers Failure and 10.5 answers Running.
        return distance(position_, home()) > d_.soft_distance_limit ? running() : failure();
      case UnitAction::OutsideHardLimit:
        return distance(position_, home()) > d_.hard_distance_limit ? running() : failure();
      case UnitAction::WalkToAnchor: {
        const Vec2 at = home();
        // Arrival is strict too: with a limit of 2 the unit still walks at distance 2 and succeeds
        // at 1.9. When home() falls back to the unit's own position the distance is 0, so any
        // positive limit succeeds at once.
        if (d_.distance_limit > distance(position_, at)) return success(dt);
        ai::steer_toward(u_.input, position_, at);
        return running(dt);
      }
      case UnitAction::ReturnToAnchor: {
        const Vec2 at = home();
        if (d_.distance_limit > distance(position_, at)) {
          // Drops the goal set by earlier calls; otherwise the agent would still hold it after
          // arrival.
          ai::set_path_goal(path_agent(), pathfinding::NoTarget{});
          return success(dt);
        }
        // Set again on each call, because the home of a following unit moves with its parent.
        ai::set_path_goal(path_agent(), at);
        return running(dt);
      }
      case UnitAction::StandStill:
        ai::stop(u_.input);
        return running();
      case UnitAction::StopPath:
        ai::set_path_goal(path_agent(), pathfinding::NoTarget{});
        return success(dt);
      case UnitAction::TargetHeld:
        // Tests only that a target is recorded, not that it has a usable position; close_in checks
        // that for itself.
        return u_.search.target ? running() : failure();
      case UnitAction::ArmWeapon:
        return arm_weapon();
      case UnitAction::CloseIn:
      case UnitAction::CloseInByPath:
        return close_in(kind == UnitAction::CloseInByPath, dt);
      case UnitAction::AnnounceAttack:
        return announce_attack();
      case UnitAction::WaitBeforeStrike:
        if (d_.always_look_on_target) look_at_target();
        // Subtracts first, then tests strictly below zero. A timer of 0.5 with dt 0.25 goes to
        // 0.25, 0.0 and -0.25, so the third call succeeds.
        d_.attack_pre_timer -= dt;
        ai::stop(u_.input);
        return d_.attack_pre_timer < 0.0 ? success() : running();
      case UnitAction::Strike:
        strike();
        // Success even if strike found nothing to do, so the tree moves on either way.
        return success();
      case UnitAction::WaitAfterStrike:
        // Counts down like the wait before the strike. Nothing here refills the timer; only
        // arm_weapon does, so each attack round needs its own arming.
        d_.attack_post_timer -= dt;
        ai::stop(u_.input);
        return d_.attack_post_timer < 0.0 ? success() : running();
    }
    return failure();
  }

 private:
  // Holding a post: the InitialPositionComponent (a unit without one stands
  // at home wherever it is). Following: its parent's position, or its own
  // when it has no parent with a position.
  Vec2 home() const {
    if (u_.hold_position) {
      const auto* initial = w_.initial_positions != nullptr ? w_.initial_positions->get(u_.entity) : nullptr;
      return initial != nullptr ? initial->position : position_;
    }
    const auto* link = w_.parents != nullptr ? w_.parents->get(u_.entity) : nullptr;
    if (link == nullptr) return position_;
    const TransformComponent* parent = w_.transforms.get(link->parent);
    return parent != nullptr ? parent->position.value : position_;
  }
  // May be null, and is passed on to set_path_goal as it is.
  pathfinding::PathAgent* path_agent() const {
    return w_.path_agents != nullptr ? w_.path_agents->get_mut(u_.entity) : nullptr;
  }
  // Callers test this result before they dereference search.target, so it has to be empty whenever
  // no target is recorded.
  std::optional<Vec2> target_position() const {
    return ai::usable_position(u_.search.target, w_.world.entities(), w_.transforms);
  }
  // Without a usable target the input is left untouched.
  bool look_at_target() {
    const auto target = target_position();
    if (target) ai::look_at(u_.input, position_, *target);
    return target.has_value();
  }
  // reach and strike read the stored record and do not look it up themselves, so a change of
  // weapon counts for them only after this has run.
  void refresh_weapon() { d_.weapon_action = ai::weapon_record(w_.items, d_.weapon); }
  // 0.8 x the weapon's distance for a melee or ranged weapon, else 0.
  float reach() const {
    if (d_.weapon_action == nullptr) return 0.0f;
    // A distance of 10 gives a reach of 8. The melee strike uses the full distance, so the unit
    // stops with a fifth of it to spare.
    if (const auto* m = d_.weapon_action->get<inventory::MeleeWeaponAction>()) return 0.8f * m->distance;
    if (const auto* r = d_.weapon_action->get<inventory::RangedWeaponAction>()) return 0.8f * r->distance;
    return 0.0f;
  }

  // No weapon is a Failure. A weapon with no record, or one neither melee nor ranged, succeeds but
  // leaves both timers at their old values.
  Answer arm_weapon() {
    look_at_target();
    if (d_.weapon == inventory::kNoItem) return failure();
    refresh_weapon();
    if (d_.weapon_action == nullptr) return success();
    if (const auto* m = d_.weapon_action->get<inventory::MeleeWeaponAction>()) {
      d_.attack_pre_timer = m->pre_timeout;
      d_.attack_post_timer = m->post_timeout;
    } else if (const auto* r = d_.weapon_action->get<inventory::RangedWeaponAction>()) {
      d_.attack_pre_timer = r->pre_timeout;
      d_.attack_post_timer = r->post_timeout;
    }
    return success();
  }

  // Succeeds once the target is within reach, otherwise moves one step closer, straight or by
  // path. Fails when the target has no usable position or no physics body.
  Answer close_in(bool by_path, double dt) {
    const auto target = target_position();
    if (!target) return failure(dt);
    const physics::PhysicsComponent* other = w_.bodies.get(*u_.search.target);
    if (other == nullptr) return failure(dt);
    // Measured between the colliders, not the centres, so large bodies come within reach sooner.
    const float gap = w_.physics != nullptr ? physics::collider_distance(u_.physics, *other, *w_.physics)
                                            : physics::kUnmeasuredDistance;
    // With a reach of 8, a gap of 7.9 succeeds and a gap of 8 keeps moving. A reach of 0 never
    // beats a gap of 0 or more.
    if (reach() > gap) {
      if (by_path) {
        ai::set_path_goal(path_agent(), pathfinding::NoTarget{});
        ai::look_at(u_.input, position_, *target);
      }
      return success(dt);
    }
    if (by_path) {
      // The goal is the target entity itself, not the position read above.
      ai::set_path_goal(path_agent(), *u_.search.target);
    } else {
      ai::steer_toward(u_.input, position_, *target);
    }
    return running(dt);
  }

  // Every way out is a Success: aiming is an extra for ranged weapons, and a missing target or
  // prediction must not stop the attack.
  Answer announce_attack() {
    if (d_.weapon == inventory::kNoItem) return success();
    // Sends the timers as they stand, so this has to run before WaitBeforeStrike starts to use
    // them up.
    ai::announce_attack(w_.broadcasts, w_.table, u_.entity, d_.attack_pre_timer, d_.attack_post_timer, 0, d_.weapon);
    refresh_weapon();
    const auto* ranged = d_.weapon_action != nullptr ? d_.weapon_action->get<inventory::RangedWeaponAction>() : nullptr;
    const auto target = target_position();
    if (ranged == nullptr || !target) return success();
    if (!ranged->ai_use_predicted_transform) {
      ai::look_at(u_.input, position_, *target);
      return success();
    }
    const auto* samples = w_.predicted != nullptr ? w_.predicted->get(*u_.search.target) : nullptr;
    if (samples == nullptr) return success();
    // The time left before the strike counts as well as the flight, since the bullet leaves only
    // after that wait.
    const auto t = ai::lead_time(distance(*target, position_), ranged->bullet_speed, d_.attack_pre_timer);
    if (!t) return success();
    if (const auto aim = ai::lead_prediction(*samples, *t)) ai::look_at(u_.input, position_, *aim);
    return success();
  }

  // Carries out the attack with the record stored earlier; without one it does nothing.
  void strike() {
    const inventory::ItemAction* weapon = d_.weapon_action;
    if (weapon == nullptr) return;
    if (const auto* melee = weapon->get<inventory::MeleeWeaponAction>()) {
      if (w_.physics == nullptr || w_.owners == nullptr || w_.damage == nullptr) return;
      // The fan starts at the unit's centre, so its own radius is added: distance 10 and radius 2
      // give a length of 12.
      const float length = melee->distance + physics::physics_shape_radius(u_.physics);
      // Fills the shared scratch list that append_melee_hits reads next; nothing else may use the
      // list between the two calls.
      ai::melee_fan(*w_.physics, *w_.owners, u_.entity, position_, u_.transform.rotation.value, length,
                    melee->attack_angle, w_.scratch);
      ai::append_melee_hits(*w_.damage, w_.scratch, u_.entity, u_.search.target, d_.allow_attack_many, *melee,
                            ai::MeleeForm::plain);
    } else if (const auto* ranged = weapon->get<inventory::RangedWeaponAction>()) {
      ai::BulletShot shot = ai::ranged_shot(*ranged, ai::kUnitShot);
      // Taken from the transform as it is now, not from the look direction last given to the
      // input.
      const Vec2 facing = ai::facing_of(u_.transform);
      shot.shooter = u_.entity;
      shot.shooter_id = u_.id;
      // Moves the start along the facing: from (100, 50), facing (1, 0) with offset 20, the bullet
      // starts at (120, 50).
      shot.position = position_ + facing * ranged->bullet_offset;
      shot.direction = facing;
      // Shot from a platform, the bullet passes over what stands below.
      const auto* on = w_.platforms != nullptr ? w_.platforms->get(u_.entity) : nullptr;
      if (on != nullptr && !on->platforms.empty()) shot.tag_filter = {tags::Tag::IgnoreWhenShootFromPlatform};
      ai::queue_bullet(w_.world, std::move(shot), w_.make);
    }
  }

  Unit& u_;
  UnitWorld& w_;
  UnitBehaviorDataComponent& d_;
  const Vec2 position_;
};

}  // namespace

// The result points into the world and the scratch list and must not outlive them. Resources
// fetched with try_fetch may be null; the storages are always set.
UnitWorld unit_world(ecs::World& world, const inventory::ItemsDatabase& items, std::vector<ecs::Entity>& scratch,
                     ai::EntityMaker make) {
  // Fetched ahead of the initialiser because only its event list is passed on, and a missing
  // resource must not be dereferenced.
  auto* damage = world.try_fetch_mut<damage::DamageEvents>();
  return UnitWorld{
      .world = world,
      .items = items,
      .table = world.try_fetch<id::EntityTable>(),
      .broadcasts = world.try_fetch_mut<network::NetworkBroadcastQueue>(),
      .transforms = world.read<TransformComponent>(),
      .bodies = world.read<physics::PhysicsComponent>(),
      .initial_positions = &world.read<InitialPositionComponent>(),
      .parents = &world.read<hierarchy::ChildComponent>(),
      .predicted = &world.read<physics::PredictedTransformComponent>(),
      .path_agents = &world.write<pathfinding::PathAgent>(),
      .platforms = &world.read<environment::PlatformInstigatorComponent>(),
      .physics = world.try_fetch<physics::PhysicsWorld>(),
      .owners = world.try_fetch<physics::BodyOwnerMap>(),
      .damage = damage != nullptr ? &damage->events : nullptr,
      .scratch = scratch,
      .make = make,
  };
}

Answer unit_behavior_action(Unit& unit, UnitWorld& world, std::uint8_t kind, double dt) {
  // Checked before the cast, so run sees only listed actions: 13 passes, 14 fails.
  if (kind >= kUnitActionCount) return failure();
  return UnitActions(unit, world).run(static_cast<UnitAction>(kind), dt);
}

}  // namespace velmoran::modules::ai_unit
