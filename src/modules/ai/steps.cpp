/*
 * Shared building blocks for shooters and movers: steering writes only to the input record, melee
 * hits become damage events in the caller's list, and ranged attacks become bullets. A ranged
 * attack runs in stages: ranged_shot copies weapon values, the caller adds shooter, position and
 * direction, queue_bullet defers the work, and spawn_bullet builds the entity once the world can
 * be changed. The ShotFields row travels inside the shot and is consulted both when lists are
 * copied and when the bullet is filled. Nothing here keeps state between calls.
 */
#include "modules/ai/steps.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <string>
#include <utility>
#include <variant>

#include "modules/bullet/components.h"
#include "modules/hierarchy/components.h"
#include "modules/network/protos/rpc.msg.h"
#include "modules/physics/hit_geometry.h"

namespace velmoran::modules::ai {

std::optional<Vec2> usable_position(std::optional<ecs::Entity> target, const ecs::Entities& entities,
                                    const ecs::Storage<TransformComponent>& transforms) {
  // The liveness test comes first because a target remembered from an earlier tick may have died
  // since.
  if (!target || !entities.is_alive(*target)) return std::nullopt;
  const TransformComponent* t = transforms.get(*target);
  if (t == nullptr) return std::nullopt;
  return t->position.value;
}

void steer_toward(character::InputComponent& input, Vec2 position, Vec2 point) {
  const Vec2 v = point - position;
  const float length = v.length();
  // Going from (0, 0) to (3, 4) has length 5 and gives (0.6, 0.8). At or below the short length
  // both inputs become zero, which avoids dividing by almost nothing and also clears the look
  // direction.
  const Vec2 direction = length > kShortLength ? v * (1.0f / length) : Vec2{};
  input.move = direction;
  input.look = direction;
}

void look_at(character::InputComponent& input, Vec2 position, Vec2 point) { input.look = point - position; }

void stop(character::InputComponent& input) { input.move = Vec2{}; }

Vec2 facing_of(const TransformComponent& transform) {
  const float r = transform.rotation.value;
  return {std::cos(r), std::sin(r)};
}

void announce_attack(network::NetworkBroadcastQueue* broadcasts, const id::EntityTable* table, ecs::Entity actor,
                     double pre_timeout, double post_timeout, std::uint32_t attack_type, std::uint32_t item_type) {
  // The lambda runs inside this call, so capturing by reference is sound; it is skipped when the
  // actor has no id, and no message is built then.
  announce(broadcasts, table, actor, [&](std::uint64_t id) {
    protos::RPCPlayerAttack message;
    message.id = id;
    message.pre_timeout = static_cast<float>(pre_timeout);
    message.post_timeout = static_cast<float>(post_timeout);
    message.attack_type = attack_type;
    message.item_type = item_type;
    return protos::make_message(std::move(message));
  });
}

void announce_movement_state(network::NetworkBroadcastQueue* broadcasts, const id::EntityTable* table,
                             ecs::Entity actor, std::uint32_t state) {
  announce(broadcasts, table, actor, [&](std::uint64_t id) {
    protos::RPCSwitchMovementState message;
    message.id = id;
    message.state = state;
    return protos::make_message(std::move(message));
  });
}

// The result points into the database's own record, so it must not outlive that record.
const inventory::ItemAction* weapon_record(const inventory::ItemsDatabase& items, inventory::ItemType weapon) {
  if (weapon == inventory::kNoItem) return nullptr;
  const inventory::ItemInfo* info = inventory::find_item_info(items, weapon);
  return info == nullptr ? nullptr : &info->item_action;
}

// Uses only the net movement between the first and last sample, so turns in between are ignored.
// From (0, 0) at time 1.0 to (2, 0) at 1.5 the speed is 4, and 0.25 seconds ahead gives (3, 0).
std::optional<Vec2> lead_prediction(const physics::PredictedTransformComponent& samples, double seconds) {
  if (samples.samples.empty()) return std::nullopt;
  const auto& oldest = samples.samples.front();
  const auto& newest = samples.samples.back();
  const Vec2 moved = newest.position - oldest.position;
  const float length = moved.length();
  // Written as a negated comparison so that a NaN length is refused too.
  if (!(length > kShortLength)) return std::nullopt;
  const double span = newest.time - oldest.time;
  // Samples of one instant (or out of order) give no speed to lead by.
  if (!(span > 0.0) || !std::isfinite(seconds)) return std::nullopt;
  const double speed = static_cast<double>(length) / span;
  const Vec2 direction = moved * (1.0f / length);
  const Vec2 predicted = newest.position + direction * static_cast<float>(speed * seconds);
  // Finite samples can still overflow when a tiny time span yields a huge speed.
  if (!std::isfinite(predicted.x) || !std::isfinite(predicted.y)) return std::nullopt;
  return predicted;
}

// Distance 10 at speed 20 with 0.5 extra gives 1 second. The negated test also turns away a NaN
// speed.
std::optional<double> lead_time(float distance, float bullet_speed, double extra) {
  if (!(bullet_speed > 0.0f)) return std::nullopt;
  const double t = static_cast<double>(distance) / static_cast<double>(bullet_speed) + extra;
  if (!std::isfinite(t)) return std::nullopt;
  return t;
}

void set_path_goal(pathfinding::PathAgent& agent, const pathfinding::PathTarget& goal) {
  if (agent.target == goal) return;
  agent.target = goal;
}

void set_path_goal(pathfinding::PathAgent* agent, const pathfinding::PathTarget& goal) {
  if (agent != nullptr) set_path_goal(*agent, goal);
}

// The rotation is in radians, as cos and sin need, while the fan's angle and step are in degrees:
// 60 degrees gives a step of 12.
void melee_fan(const physics::PhysicsWorld& world, const physics::BodyOwnerMap& owners, ecs::Entity actor,
               Vec2 origin, float rotation, float length, float attack_angle, std::vector<ecs::Entity>& hits) {
  physics::HitFan fan;
  fan.origin = origin;
  fan.direction = {std::cos(rotation), std::sin(rotation)};
  fan.distance = length;
  fan.angle = attack_angle;
  fan.step = attack_angle / 5.0f;
  physics::cast_hit_fan(world, owners, fan, hits);
  std::erase(hits, actor);
}

void append_melee_hits(std::vector<damage::DamageEvent>& out, std::span<const ecs::Entity> hits, ecs::Entity attacker,
                       std::optional<ecs::Entity> target, bool many, const inventory::MeleeWeaponAction& weapon,
                       MeleeForm form) {
  for (const ecs::Entity hit : hits) {
    // Without `many`, an unset target produces no events at all, even if the fan met something.
    if (!many && (!target || hit != *target)) continue;
    damage::DamageEvent event;
    event.from = attacker;
    event.to = hit;
    event.damage = weapon.damage;
    event.power = weapon.power;
    event.push = weapon.push;
    event.tag = weapon.tag;
    // In the plain form these two fields stay at the event's defaults.
    if (form == MeleeForm::weapon_values) {
      event.ignore_shield_chance = weapon.ignore_shield_chance;
      event.no_mirror = weapon.block_mirror;
    }
    // An empty table is left out, sparing an allocation per hit; otherwise each event owns its own
    // copy.
    if (!weapon.tag_mul.empty()) event.tag_mul = std::make_unique<tags::TagMultipliers>(weapon.tag_mul);
    // The weapon's on-hit action (the spider mother's web) runs where the hit lands.
    if (weapon.action) event.action = std::make_unique<actions::FreeFormChanceAction>(*weapon.action);
    out.push_back(std::move(event));
  }
}

namespace {

// Works for any weapon record with these member names. Shooter, shooter id, position, direction
// and tag_filter are left at their defaults for the caller to fill.
template <class Weapon>
BulletShot shot_of(const Weapon& weapon, const ShotFields& fields) {
  BulletShot shot;
  shot.kind = weapon.bullet_entity_type;
  shot.fields = fields;
  shot.push = weapon.push;
  shot.damage = weapon.damage;
  shot.distance = weapon.distance;
  shot.critical_chance = weapon.critical_chance;
  shot.ignore_shield_chance = weapon.ignore_shield_chance;
  shot.tag = weapon.tag;
  shot.make_fire = weapon.make_fire;
  shot.allow_redirect = weapon.allow_redirect;
  if (fields.tag_mul) shot.tag_mul = weapon.tag_mul;
  return shot;
}

}  // namespace

BulletShot ranged_shot(const inventory::RangedWeaponAction& weapon, const ShotFields& fields) {
  BulletShot shot = shot_of(weapon, fields);
  if (fields.ignore_types) shot.ignore_types = weapon.ignore_types;
  if (fields.passthrough_tags) shot.passthrough_tags = weapon.passthrough_tags;
  return shot;
}

// A row used here should leave ignore_types and passthrough_tags off, as kMobSpreadShot does;
// otherwise the shot's empty lists would overwrite those the bullet kind was built with.
BulletShot ranged_shot(const inventory::TripleBulletWeaponAction& weapon, const ShotFields& fields) {
  // A triple-bullet weapon has no kind or tag lists of its own.
  return shot_of(weapon, fields);
}

ecs::Entity spawn_bullet(ecs::World& world, const BulletShot& shot, EntityMaker make) {
  // The entity must be made first: the steps below only adjust components the maker has already
  // attached, apart from the parent link.
  const ecs::Entity bullet = make(shot.kind, world, entities::entity_config_prefix(shot.kind));

  if (auto* transform = world.register_component<TransformComponent>().get_mut(bullet)) {
    transform->position.set(shot.position);
    transform->rotation.set(std::atan2(shot.direction.y, shot.direction.x));
    transform->position_changed = true;
  }
  if (auto* b = world.register_component<bullet::BulletComponent>().get_mut(bullet)) {
    const ShotFields& f = shot.fields;
    b->push = shot.push;
    b->damage = shot.damage;
    b->distance = shot.distance;
    b->make_fire = shot.make_fire;
    b->allow_redirect = shot.allow_redirect;
    if (f.tag) b->tag = shot.tag;
    if (f.critical_chance) b->critical_chance = shot.critical_chance;
    if (f.ignore_shield_chance) b->ignore_shield_chance = shot.ignore_shield_chance;
    if (f.tag_mul) b->tag_mul = shot.tag_mul;
    if (f.ignore_types) b->ignore_types = shot.ignore_types;
    if (f.passthrough_tags) b->passthrough_tags = shot.passthrough_tags;
    if (f.tag_filter) b->ignore_tags = shot.tag_filter;
  }
  const auto* speed = world.register_component<character::SpeedComponent>().get(bullet);
  auto* body = world.register_component<physics::PhysicsComponent>().get_mut(bullet);
  if (speed != nullptr && body != nullptr) {
    // The physics step builds the body from the component with this velocity.
    body->initial_velocity = shot.direction * (speed->speed * speed->multiplier);
  }
  auto& links = world.register_component<hierarchy::ChildComponent>();
  // A link that came with the kind is kept, so its parent isn't replaced by the shooter.
  if (!links.contains(bullet)) {
    hierarchy::ChildComponent link;
    link.parent = shot.shooter;
    link.parent_id.set(shot.shooter_id);
    (void)links.insert(bullet, std::move(link));
  }
  if (auto* initial = world.register_component<InitialPositionComponent>().get_mut(bullet)) {
    initial->position = shot.position;
  }
  return bullet;
}

void queue_bullet(const ecs::World& world, BulletShot shot, EntityMaker make) {
  // The closure owns the shot by move, since it runs after the caller has returned. The new
  // entity's handle is dropped, so callers can't refer to the bullet afterwards.
  world.lazy().exec([make, shot = std::move(shot)](ecs::World& w) { (void)spawn_bullet(w, shot, make); });
}

}  // namespace velmoran::modules::ai
