#include "modules/character/deferred_projectiles.h"

#include <array>
#include <atomic>
#include <cmath>
#include <string>
#include <utility>

#include "modules/bullet/components.h"
#include "modules/hierarchy/components.h"
#include "modules/physics/components.h"
#include "modules/transform/components.h"
#include "utils/log.h"

namespace velmoran::modules::character {
namespace {

constexpr std::string_view kLaunchLogTarget = "velmoran::modules::character::deferred_projectiles";

// Kinds already reported as no projectile, one flag per kind code, for the
// life of the process.
std::array<std::atomic<bool>, entities::kMaxEntityTypeCode + 1> g_no_projectile_reported{};

bool first_report(entities::EntityType kind) {
  const std::size_t code = entities::entity_type_code(kind);
  return code < g_no_projectile_reported.size() && !g_no_projectile_reported[code].exchange(true);
}

template <class T>
void fill(FieldSource how, T& field, T& value) {
  switch (how) {
    case FieldSource::kept:
      return;
    case FieldSource::launch:
      field = std::move(value);
      return;
    case FieldSource::cleared:
      field = T{};
      return;
  }
}

void write_bullet(bullet::BulletComponent& bullet, const LaunchFields& f, ProjectileLaunch& launch) {
  fill(f.ignore_tags, bullet.ignore_tags, launch.ignore_tags);
  fill(f.hit_list, bullet.hit_list, launch.hit_list);
  fill(f.passthrough_tags, bullet.passthrough_tags, launch.passthrough_tags);
  fill(f.uuid, bullet.uuid, launch.uuid);
  fill(f.source, bullet.source, launch.source);
  fill(f.slot, bullet.slot, launch.slot);
  fill(f.push, bullet.push, launch.push);
  fill(f.damage, bullet.damage, launch.damage);
  fill(f.distance, bullet.distance, launch.distance);
  fill(f.critical_chance, bullet.critical_chance, launch.critical_chance);
  fill(f.ignore_shield_chance, bullet.ignore_shield_chance, launch.ignore_shield_chance);
  fill(f.durability, bullet.durability, launch.durability);
  fill(f.item, bullet.item, launch.item);
  fill(f.second_item, bullet.second_item, launch.second_item);
  fill(f.make_fire, bullet.make_fire, launch.make_fire);
  fill(f.allow_redirect, bullet.allow_redirect, launch.allow_redirect);
}

// The components every projectile needs that `entity` lacks, by name; empty
// when it has them all.
std::string missing_projectile_parts(ecs::World& world, ecs::Entity entity) {
  std::string missing;
  const auto note = [&](bool has, std::string_view name) {
    if (has) return;
    if (!missing.empty()) missing += ", ";
    missing += name;
  };
  note(world.register_component<TransformComponent>().contains(entity), "TransformComponent");
  note(world.register_component<bullet::BulletComponent>().contains(entity), "BulletComponent");
  note(world.register_component<physics::PhysicsComponent>().contains(entity), "PhysicsComponent");
  return missing;
}

constexpr std::array<LaunchFields, 4> kShotFields = [] {
  using enum FieldSource;
  std::array<LaunchFields, 4> rows{};
  rows[static_cast<std::size_t>(ShotForm::single_on_foot)] = {
      .ignore_tags = launch, .passthrough_tags = launch, .push = launch, .damage = launch, .distance = launch,
      .critical_chance = launch, .ignore_shield_chance = launch, .item = launch, .second_item = launch,
      .make_fire = launch, .allow_redirect = launch};
  rows[static_cast<std::size_t>(ShotForm::single_from_seat)] = {
      .ignore_tags = cleared, .hit_list = launch, .passthrough_tags = launch, .push = launch, .damage = launch,
      .distance = launch, .critical_chance = launch, .ignore_shield_chance = launch, .item = launch,
      .second_item = launch, .make_fire = launch, .allow_redirect = launch};
  rows[static_cast<std::size_t>(ShotForm::triple_on_foot)] = {
      .ignore_tags = launch, .push = launch, .damage = launch, .distance = launch, .ignore_shield_chance = launch,
      .make_fire = launch, .allow_redirect = launch};
  rows[static_cast<std::size_t>(ShotForm::triple_from_seat)] = {
      .ignore_tags = cleared, .hit_list = launch, .push = launch, .damage = launch, .distance = launch,
      .ignore_shield_chance = launch, .make_fire = launch, .allow_redirect = launch};
  return rows;
}();

}  // namespace

std::optional<ecs::Entity> launch_projectile(ecs::World& world, const LaunchFields& fields, ProjectileLaunch launch,
                                             ProjectileMaker make) {
  const ecs::Entity entity = make(launch.kind, world, launch.prefix);
  if (const std::string missing = missing_projectile_parts(world, entity); !missing.empty()) {
    if (first_report(launch.kind)) {
      VLOG_WARN(kLaunchLogTarget, "entity kind {} is no projectile (it has no {}): nothing launched", launch.kind,
                missing);
    }
    world.delete_entity(entity);
    return std::nullopt;
  }

  TransformComponent& transform = *world.get_mut<TransformComponent>(entity);
  transform.position.set(launch.position);
  transform.rotation.set(std::atan2(launch.direction.y, launch.direction.x));
  transform.position_changed = true;

  write_bullet(*world.get_mut<bullet::BulletComponent>(entity), fields, launch);

  // The physics step builds the body from the component, with this velocity.
  const Vec2 velocity = launch.direction * launch.speed;
  world.get_mut<physics::PhysicsComponent>(entity)->initial_velocity = velocity;
  if (fields.wanted_velocity) {
    if (auto* wanted = world.register_component<physics::VelocityComponent>().get_mut(entity)) wanted->linear = velocity;
  }

  auto& links = world.register_component<hierarchy::ChildComponent>();
  if (!links.contains(entity)) {
    hierarchy::ChildComponent link;
    link.parent = launch.launcher;
    link.parent_id.value = launch.launcher_id;
    link.parent_id.is_setted = true;
    (void)links.insert(entity, std::move(link));
  }
  if (auto* initial = world.register_component<InitialPositionComponent>().get_mut(entity)) {
    initial->position = launch.position;
  }
  return entity;
}

const LaunchFields& shot_fields(ShotForm form) { return kShotFields[static_cast<std::size_t>(form)]; }

void spawn_shot(ecs::World& world, ShotForm form, ProjectileLaunch launch, ProjectileMaker make) {
  (void)launch_projectile(world, shot_fields(form), std::move(launch), make);
}

void queue_shot(const ecs::World& world, ShotForm form, ProjectileLaunch launch, ProjectileMaker make) {
  world.lazy().exec([form, make, launch = std::move(launch)](ecs::World& w) mutable {
    spawn_shot(w, form, std::move(launch), make);
  });
}

}  // namespace velmoran::modules::character
