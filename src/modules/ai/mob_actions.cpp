#include "modules/ai/mob_actions.h"

#include <algorithm>
#include <cmath>
#include <memory>

#include "modules/physics/hit_geometry.h"
#include "modules/spatial/free_position.h"
#include "utils/random.h"

namespace velmoran::modules::ai {
namespace {

using core::behavior_tree::Answer;
using core::behavior_tree::Status;
using inventory::ItemActionKind;

constexpr float kDegrees30 = 0.5235987755982988f;
// Half side of the free square that a path walk looks for, its attempts and its budget.
constexpr float kFreePositionHalfSide = 3.0f;
constexpr std::size_t kFreePositionAttempts = 10;
constexpr double kFreePositionSeconds = 15.0;
constexpr float kFreePositionArrival = 5.0f;
// A self-destruction's hit: damage, ignore-shield chance and tag value.
constexpr float kSuicideDamage = 10000.0f;
constexpr float kSuicideIgnoreShield = 1.0f;
constexpr auto kSuicideTag = damage::DamageKind::suicide;

Answer answer(Status status, double remaining = 0.0) { return {status, remaining}; }
Answer running() { return answer(Status::Running); }
Answer success(double remaining = 0.0) { return answer(Status::Success, remaining); }
Answer failure(double remaining = 0.0) { return answer(Status::Failure, remaining); }

bool is_attack(const inventory::ItemAction& a) {
  return a.kind == ItemActionKind::meleeweapon || a.kind == ItemActionKind::rangedweapon ||
         a.kind == ItemActionKind::triplebulletweapon || a.kind == ItemActionKind::suicide;
}

// The weapon's distance, and the reach multiplier the creatures use with it
// (a suicide has none), or nothing for a record that is no attack.
struct Reach {
  float distance = 0.0f;
  float ai_mul = 1.0f;
};
std::optional<Reach> reach_of(const inventory::ItemAction* a) {
  if (a == nullptr) return std::nullopt;
  if (const auto* m = a->get<inventory::MeleeWeaponAction>()) return Reach{m->distance, m->ai_distance_mul};
  if (const auto* r = a->get<inventory::RangedWeaponAction>()) return Reach{r->distance, r->ai_distance_mul};
  if (const auto* t = a->get<inventory::TripleBulletWeaponAction>()) return Reach{t->distance, t->ai_distance_mul};
  if (const auto* s = a->get<inventory::SuicideAction>()) return Reach{s->distance, 1.0f};
  return std::nullopt;
}

template <class F>
void with_timeouts(const inventory::ItemAction& a, F&& f) {
  std::visit(
      [&](const auto& s) {
        if constexpr (requires { s.pre_timeout; s.post_timeout; }) f(s.pre_timeout, s.post_timeout);
      },
      a.settings);
}

class MobActions {
 public:
  MobActions(Mob& mob, MobWorld& w) : m_(mob), w_(w), d_(mob.data), position_(mob.transform.position.value) {}

  Answer run(MobAction kind, double dt) {
    switch (kind) {
      case MobAction::choose_free_point:
        return choose_free_point();
      case MobAction::move_to_free_point:
        return move_to_free_point(dt);
      case MobAction::free_wait:
        stop(m_.input);
        d_.free_wait_timer -= dt;
        return d_.free_wait_timer < 0.0 ? success() : running();
      case MobAction::while_has_target:
        return m_.search.target ? running() : failure();
      case MobAction::while_no_target:
        return m_.search.target ? failure() : running();
      case MobAction::prepare_attack:
        return prepare_attack();
      case MobAction::check_break_attack:
        return check_break_attack(dt);
      case MobAction::approach_target:
        return approach_target(dt);
      case MobAction::approach_target_by_path:
        return approach_target_by_path(dt);
      case MobAction::announce_attack:
        return announce_attack();
      case MobAction::wait_attack_pre_time:
        if (d_.always_look_on_target) look_at_target();
        d_.attack_pre_timer -= dt;
        stop(m_.input);
        return d_.attack_pre_timer < 0.0 ? success() : running();
      case MobAction::strike:
        strike();
        return success();
      case MobAction::wait_attack_post_time:
        d_.attack_post_timer -= dt;
        stop(m_.input);
        return d_.attack_post_timer < 0.0 ? success() : running();
      case MobAction::look_at_target:
        return look_at_target() ? success(dt) : failure(dt);
      case MobAction::while_has_threat:
        return m_.search.scary_target ? running() : failure();
      case MobAction::while_no_threat:
        return m_.search.scary_target ? failure() : running();
      case MobAction::choose_flee_point:
        return choose_flee_point(dt);
      case MobAction::move_to_flee_point:
        return move_to(d_.flee_point, dt);
      case MobAction::halt_wait:
        d_.halt_timer -= dt;
        stop(m_.input);
        return d_.halt_timer < 0.0 ? success() : running();
      case MobAction::while_target_in_aoe_radius: {
        const auto target = target_position();
        return target && distance(*target, position_) < d_.aoe_radius ? running() : failure();
      }
      case MobAction::announce_area_attack:
        announce_weapon_attack(d_.attack_pre_timer, d_.attack_post_timer, 1, 0);
        return success();
      case MobAction::area_strike:
        area_strike();
        return success();
      case MobAction::bullet_ring:
        bullet_ring();
        return success();
      case MobAction::start_rage_run:
        return start_rage_run();
      case MobAction::rage_run:
        return rage_run(dt);
      case MobAction::disable_collision_damage:
      case MobAction::enable_collision_damage:
        if (w_.collision_damage != nullptr) {
          if (auto* c = w_.collision_damage->get_mut(m_.entity)) {
            c->enabled = kind == MobAction::enable_collision_damage;
          }
        }
        return success();
      case MobAction::choose_free_position:
        return choose_free_position();
      case MobAction::stop_path:
        set_path_goal(path_agent(), pathfinding::NoTarget{});
        return success();
      case MobAction::walk_to_free_position:
        return walk_to_free_position(dt);
    }
    return failure();
  }

 private:
  std::optional<Vec2> target_position() const {
    return usable_position(m_.search.target, w_.world.entities(), w_.transforms);
  }
  std::optional<Vec2> threat_position() const {
    return usable_position(m_.search.scary_target, w_.world.entities(), w_.transforms);
  }
  Vec2 home() const {
    const InitialPositionComponent* initial =
        w_.initial_positions != nullptr ? w_.initial_positions->get(m_.entity) : nullptr;
    return initial != nullptr ? initial->position : position_;
  }
  float arrival_distance() const { return m_.speed.speed * m_.speed.multiplier * 0.5f; }
  pathfinding::PathAgent* path_agent() const {
    return w_.path_agents != nullptr ? w_.path_agents->get_mut(m_.entity) : nullptr;
  }
  // The gap between the mob's and the target's shapes, or nothing when the
  // target is gone or has no body record.
  std::optional<float> gap_to(ecs::Entity target) const {
    if (!w_.world.is_alive(target)) return std::nullopt;
    const physics::PhysicsComponent* other = w_.bodies.get(target);
    if (other == nullptr) return std::nullopt;
    if (w_.physics == nullptr) return physics::kUnmeasuredDistance;
    return physics::collider_distance(m_.physics, *other, *w_.physics);
  }
  bool look_at_target() {
    const auto target = target_position();
    if (target) look_at(m_.input, position_, *target);
    return target.has_value();
  }
  void announce_weapon_attack(double pre, double post, std::uint32_t attack_type, std::uint32_t item) {
    ai::announce_attack(w_.broadcasts, w_.table, m_.entity, pre, post, attack_type, item);
  }
  void refresh_weapon() { d_.weapon_action = weapon_record(w_.items, d_.weapon); }

  Answer choose_free_point() {
    m_.speed.multiplier = 1.0f;
    announce_movement_state(w_.broadcasts, w_.table, m_.entity, 0);
    const Vec2 home_at = home();
    const float r = static_cast<float>(random::uniform_draw());
    Vec2 point;
    if (distance(position_, home_at) > d_.free_state_home_radius) {
      point = position_ + r * (home_at - position_);
    } else {
      const float r2 = static_cast<float>(random::uniform_draw());
      const float size = d_.free_state_point_choose_distance;
      point = position_ + Vec2{(r - 0.5f) * size, (r2 - 0.5f) * size};
      if (w_.borders != nullptr) {
        point.x = std::clamp(point.x, w_.borders->min_x, std::max(w_.borders->min_x, w_.borders->max_x));
        point.y = std::clamp(point.y, w_.borders->min_y, std::max(w_.borders->min_y, w_.borders->max_y));
      }
    }
    d_.move_point = point;
    d_.free_move_timer = d_.free_state_move_timeout_max;
    d_.free_wait_timer = random::uniform_draw() * d_.free_state_timeout_max;
    return success();
  }

  Answer move_to_free_point(double dt) {
    d_.free_move_timer -= dt;
    if (!d_.move_point) return failure();
    if (distance(*d_.move_point, position_) < arrival_distance()) return success();
    steer_toward(m_.input, position_, *d_.move_point);
    return d_.free_move_timer < 0.0 ? success() : running();
  }

  Answer prepare_attack() {
    look_at_target();
    if (d_.weapon == inventory::kNoItem) return failure();
    refresh_weapon();
    if (d_.weapon_action != nullptr && is_attack(*d_.weapon_action)) {
      with_timeouts(*d_.weapon_action, [&](double pre, double post) {
        d_.attack_pre_timer = pre;
        d_.attack_post_timer = post;
      });
    }
    d_.break_attack_timer = d_.break_attack_timeout_max;
    return success();
  }

  Answer check_break_attack(double dt) {
    const double now = w_.time.total;
    const double threshold = d_.break_attack_timeout_threshold;
    if (now - m_.search.target_changed_at > threshold && now - m_.receiver.last_hit_time > threshold &&
        distance(position_, home()) > d_.free_state_home_radius) {
      if (d_.break_attack_timer > 0.0) {
        d_.break_attack_timer -= dt;
        return running();
      }
      if (m_.search.target) {
        m_.search.target.reset();
        m_.search.target_changed_at = now;
        m_.search.search_timer = 0.0;
      }
      return failure();
    }
    return success();
  }

  Answer approach_target(double dt) {
    const auto target = target_position();
    if (!target) return failure(dt);
    const auto gap = gap_to(*m_.search.target);
    if (!gap) return failure(dt);
    const auto reach = reach_of(d_.weapon_action);
    const float r = reach ? reach->distance * reach->ai_mul : 0.0f;
    if (*gap < r) return success(dt);
    steer_toward(m_.input, position_, *target);
    return answer(Status::Running, dt);
  }

  Answer approach_target_by_path(double dt) {
    if (!m_.search.target) return failure(dt);
    const auto gap = gap_to(*m_.search.target);
    if (!gap) return failure(dt);
    const auto reach = reach_of(d_.weapon_action);
    const float r = reach ? 0.8f * reach->distance : 0.0f;
    if (r > *gap) {
      set_path_goal(path_agent(), pathfinding::NoTarget{});
      return success(dt);
    }
    set_path_goal(path_agent(), *m_.search.target);
    return answer(Status::Running, dt);
  }

  Answer announce_attack() {
    if (d_.weapon == inventory::kNoItem) return success();
    announce_weapon_attack(d_.attack_pre_timer, d_.attack_post_timer, 0, d_.weapon);
    refresh_weapon();
    const auto* ranged = d_.weapon_action != nullptr ? d_.weapon_action->get<inventory::RangedWeaponAction>() : nullptr;
    const auto target = target_position();
    if (ranged == nullptr || !target) return success();
    if (!ranged->ai_use_predicted_transform) {
      look_at(m_.input, position_, *target);
      return success();
    }
    const auto* samples = w_.predicted != nullptr ? w_.predicted->get(*m_.search.target) : nullptr;
    if (samples == nullptr) return success();
    const auto t = lead_time(distance(*target, position_), ranged->bullet_speed, d_.attack_pre_timer);
    if (!t) return success();
    if (const auto aim = lead_prediction(*samples, *t)) look_at(m_.input, position_, *aim);
    return success();
  }

  void strike() {
    const inventory::ItemAction* weapon = d_.weapon_action;
    if (weapon == nullptr) return;
    const Vec2 facing = facing_of(m_.transform);
    if (const auto* melee = weapon->get<inventory::MeleeWeaponAction>()) {
      if (w_.physics == nullptr || w_.owners == nullptr || w_.damage == nullptr) return;
      const float length = melee->distance + physics::physics_shape_radius(m_.physics);
      melee_fan(*w_.physics, *w_.owners, m_.entity, position_, m_.transform.rotation.value, length,
                melee->attack_angle, w_.scratch);
      append_melee_hits(*w_.damage, w_.scratch, m_.entity, m_.search.target, d_.allow_attack_many, *melee,
                        MeleeForm::weapon_values);
    } else if (const auto* ranged = weapon->get<inventory::RangedWeaponAction>()) {
      shoot(ranged_shot(*ranged, kMobShot), ranged->bullet_offset, facing);
    } else if (const auto* triple = weapon->get<inventory::TripleBulletWeaponAction>()) {
      const BulletShot shot = ranged_shot(*triple, kMobSpreadShot);
      for (const float turn : {-kDegrees30, 0.0f, kDegrees30}) {
        shoot(shot, triple->bullet_offset, facing, rotate(facing, turn));
      }
    } else if (weapon->kind == ItemActionKind::suicide) {
      if (w_.damage == nullptr) return;
      damage::DamageEvent event;
      event.from = m_.entity;
      event.to = m_.entity;
      event.damage = kSuicideDamage;
      event.ignore_shield_chance = kSuicideIgnoreShield;
      event.tag = kSuicideTag;
      event.ignore_relation = true;
      event.no_credit = true;
      w_.damage->push_back(std::move(event));
    }
  }

  // One bullet from position + facing x offset along `direction` (the facing
  // when none is given).
  void shoot(BulletShot shot, float offset, Vec2 facing, std::optional<Vec2> direction = std::nullopt) {
    shot.shooter = m_.entity;
    shot.shooter_id = w_.table != nullptr ? w_.table->id_of(m_.entity).value_or(0) : 0;
    shot.position = position_ + facing * offset;
    shot.direction = direction.value_or(facing);
    queue_bullet(w_.world, std::move(shot), w_.make);
  }

  Answer choose_flee_point(double dt) {
    const auto threat = threat_position();
    if (!threat) return failure();
    const Vec2 v = position_ - *threat;
    const float length = v.length();
    const float n = length > kShortLength ? length : 1.0f;
    Vec2 p = position_ + v * (d_.scary_distance / n);
    if (w_.borders != nullptr) {
      const tiled::WorldBorders& b = *w_.borders;
      const bool inside = b.min_x < p.x && p.x < b.max_x && b.min_y < p.y && p.y < b.max_y;
      if (!inside) {
        // Mirrored back at the edge it crossed: 2e - c below a lower edge e,
        // 2E - c above an upper edge E.
        const auto fold = [](float c, float low, float high) {
          if (c < low) c = 2.0f * low - c;
          if (c > high) c = high - (c - high);
          return c;
        };
        p.x = fold(p.x, b.min_x, b.max_x);
        p.y = fold(p.y, b.min_y, b.max_y);
      }
    }
    d_.flee_point = p;
    return success(dt);
  }

  Answer move_to(const std::optional<Vec2>& point, double dt) {
    if (!point) return failure(dt);
    if (distance(*point, position_) < arrival_distance()) return success(dt);
    steer_toward(m_.input, position_, *point);
    return answer(Status::Running, dt);
  }

  void area_strike() {
    const inventory::ItemAction* weapon = d_.weapon_action;
    if (weapon == nullptr || w_.damage == nullptr || w_.hash == nullptr) return;
    float damage_amount = 0.0f, power = 0.0f;
    damage::DamageKind tag{};
    if (const auto* melee = weapon->get<inventory::MeleeWeaponAction>()) {
      damage_amount = melee->damage;
      power = melee->power;
      tag = melee->tag;
    } else if (const auto* ranged = weapon->get<inventory::RangedWeaponAction>()) {
      damage_amount = ranged->damage;
      tag = ranged->tag;
    } else if (const auto* triple = weapon->get<inventory::TripleBulletWeaponAction>()) {
      damage_amount = triple->damage;
      tag = triple->tag;
    } else {
      return;
    }
    w_.scratch.clear();
    w_.hash->query_into(position_, d_.aoe_radius, w_.scratch);
    for (const ecs::Entity e : w_.scratch) {
      if (e == m_.entity || !w_.world.is_alive(e)) continue;
      const TransformComponent* t = w_.transforms.get(e);
      if (t == nullptr || !(distance(t->position.value, position_) < d_.aoe_radius)) continue;
      damage::DamageEvent event;
      event.from = m_.entity;
      event.to = e;
      event.damage = damage_amount;
      event.power = power;
      event.tag = tag;
      event.push = d_.aoe_push;
      event.no_mirror = true;
      if (!d_.aoe_tag_mul.empty()) event.tag_mul = std::make_unique<tags::TagMultipliers>(d_.aoe_tag_mul);
      w_.damage->push_back(std::move(event));
    }
  }

  void bullet_ring() {
    const inventory::ItemAction* weapon = d_.weapon_action;
    if (weapon == nullptr) return;
    std::optional<BulletShot> shot;
    float offset = 0.0f;
    if (const auto* ranged = weapon->get<inventory::RangedWeaponAction>()) {
      shot = ranged_shot(*ranged, kMobSpreadShot);
      offset = ranged->bullet_offset;
    } else if (const auto* triple = weapon->get<inventory::TripleBulletWeaponAction>()) {
      shot = ranged_shot(*triple, kMobSpreadShot);
      offset = triple->bullet_offset;
    }
    if (!shot) return;
    const Vec2 facing = facing_of(m_.transform);
    for (int k = 0; k < 12; ++k) shoot(*shot, offset, facing, rotate(facing, static_cast<float>(k) * kDegrees30));
  }

  Answer start_rage_run() {
    announce_movement_state(w_.broadcasts, w_.table, m_.entity, 1);
    m_.speed.multiplier = d_.rage_run_speed_multiplier;
    d_.rage_last_distance = 0.0f;
    d_.rage_stuck_time = 0.0f;
    d_.rage_point.reset();
    const auto target = target_position();
    if (!target) return failure();
    const Vec2 v = *target - position_;
    const float length = v.length();
    const float n = length > kShortLength ? length : 1.0f;
    d_.rage_point = position_ + v * (d_.rage_run_distance / n);
    return success();
  }

  Answer rage_run(double dt) {
    if (!d_.rage_point) return failure();
    const float d = distance(*d_.rage_point, position_);
    if (std::abs(d - d_.rage_last_distance) < 0.1f) {
      d_.rage_stuck_time += static_cast<float>(dt);
    } else {
      d_.rage_stuck_time = 0.0f;
    }
    d_.rage_last_distance = d;
    if (d > 0.5f && d_.rage_stuck_time < 0.5f) {
      steer_toward(m_.input, position_, *d_.rage_point);
      return answer(Status::Running, dt);
    }
    stop(m_.input);
    return success(dt);
  }

  Answer choose_free_position() {
    if (w_.physics == nullptr || w_.owners == nullptr || w_.borders == nullptr) return failure();
    const tiled::WorldBorders& b = *w_.borders;
    const spatial::Area area{b.min_x, b.min_y, b.max_x - b.min_x, b.max_y - b.min_y};
    const auto spot = spatial::find_free_position(position_, d_.free_state_point_choose_distance,
                                                  kFreePositionHalfSide, kFreePositionAttempts, area, *w_.physics,
                                                  *w_.owners, {}, [](ecs::Entity) { return false; });
    if (!spot) return failure();
    d_.free_position = *spot;
    d_.free_position_timer = kFreePositionSeconds;
    return success();
  }

  Answer walk_to_free_position(double dt) {
    if (!d_.free_position) return failure(dt);
    d_.free_position_timer -= dt;
    if (distance(position_, *d_.free_position) < kFreePositionArrival) {
      set_path_goal(path_agent(), pathfinding::NoTarget{});
      return success(dt);
    }
    set_path_goal(path_agent(), *d_.free_position);
    return answer(d_.free_position_timer < 0.0 ? Status::Failure : Status::Running, dt);
  }

  Mob& m_;
  MobWorld& w_;
  BehaviorDataComponent& d_;
  const Vec2 position_;
};

}  // namespace

MobWorld mob_world(ecs::World& world, const inventory::ItemsDatabase& items, std::vector<ecs::Entity>& scratch,
                   EntityMaker make) {
  auto* damage = world.try_fetch_mut<damage::DamageEvents>();
  return MobWorld{
      .world = world,
      .time = world.fetch<core::gameworld::Time>(),
      .items = items,
      .table = world.try_fetch<id::EntityTable>(),
      .broadcasts = world.try_fetch_mut<network::NetworkBroadcastQueue>(),
      .transforms = world.read<TransformComponent>(),
      .bodies = world.read<physics::PhysicsComponent>(),
      .initial_positions = &world.read<InitialPositionComponent>(),
      .predicted = &world.read<physics::PredictedTransformComponent>(),
      .collision_damage = &world.write<collisiondamage::CollisionDamageComponent>(),
      .path_agents = &world.write<pathfinding::PathAgent>(),
      .borders = world.try_fetch<tiled::WorldBorders>(),
      .physics = world.try_fetch<physics::PhysicsWorld>(),
      .owners = world.try_fetch<physics::BodyOwnerMap>(),
      .hash = world.try_fetch<spatial::SpatialHash>(),
      .damage = damage != nullptr ? &damage->events : nullptr,
      .scratch = scratch,
      .make = make,
  };
}

Answer behavior_action(Mob& mob, MobWorld& world, std::uint8_t kind, double dt) {
  if (kind >= kMobActionCount) return failure();
  return MobActions(mob, world).run(static_cast<MobAction>(kind), dt);
}

}  // namespace velmoran::modules::ai
