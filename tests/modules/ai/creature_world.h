#pragma once
// A small world for the creature systems: the records they join, a physics
// world whose bodies belong to entities (so that fans and shape distances
// meet them), the spatial hash, the damage and broadcast lists, an items
// database with one weapon of each kind the creatures use, and a fixture
// maker for bullets whose kind values differ from every shot value (the
// factory's own projectiles are tested in towers_test.cpp).
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/behavior_tree/tree.h"
#include "core/ecs/system.h"
#include "core/ecs/world.h"
#include "core/gameworld/resources.h"
#include "entities/components.h"
#include "modules/activity/systems/activity.h"
#include "modules/ai/mob_actions.h"
#include "modules/ai/systems/behavior.h"
#include "modules/ai/systems/targetsearch.h"
#include "modules/ai_unit/systems/unit_behavior.h"
#include "modules/ai_unit/unit_actions.h"
#include "modules/bullet/components.h"
#include "modules/firetower/systems/firetowers.h"
#include "modules/network/protos/rpc.msg.h"
#include "modules/tower/systems/towers.h"

namespace velmoran::modules::ai::testing {

namespace bt = core::behavior_tree;

inline constexpr inventory::ItemType kSword = 1;
inline constexpr inventory::ItemType kBow = 2;
inline constexpr inventory::ItemType kTripleBow = 3;
inline constexpr inventory::ItemType kBomb = 4;
inline constexpr inventory::ItemType kPickaxe = 5;  // no attack at all

inline inventory::ItemInfo weapon_record(inventory::ItemType kind, inventory::ItemActionKind action_kind,
                                         inventory::ItemAction::Settings settings) {
  inventory::ItemInfo info;
  info.item_type = kind;
  info.stack = 1;
  info.item_action = inventory::ItemAction(action_kind, std::move(settings));
  return info;
}

inline inventory::MeleeWeaponAction sword() {
  inventory::MeleeWeaponAction a;
  a.distance = 2.0f;
  a.ai_distance_mul = 1.5f;
  a.attack_angle = 90.0f;
  a.damage = 10.0f;
  a.power = 3.0f;
  a.push = 1.5f;
  a.ignore_shield_chance = 0.25f;
  a.block_mirror = true;
  a.tag_mul = {{tags::Tag::Buildings, 2.0f}};
  a.pre_timeout = 0.5;
  a.post_timeout = 0.7;
  return a;
}

inline inventory::RangedWeaponAction bow() {
  inventory::RangedWeaponAction a;
  a.distance = 20.0f;
  a.ai_distance_mul = 1.0f;
  a.ai_use_predicted_transform = true;
  a.bullet_entity_type = entities::EntityType::Arrow;
  a.bullet_offset = 1.0f;
  a.bullet_speed = 10.0f;
  a.damage = 5.0f;
  a.push = 0.5f;
  a.critical_chance = 0.2f;
  a.ignore_shield_chance = 0.1f;
  a.make_fire = true;
  a.allow_redirect = true;
  a.tag = damage::DamageKind::range;
  a.ignore_types = {entities::EntityType::Pig};
  a.passthrough_tags = {tags::Tag::Units};
  a.tag_mul = {{tags::Tag::Units, 3.0f}};
  a.pre_timeout = 0.4;
  a.post_timeout = 0.6;
  return a;
}

inline inventory::TripleBulletWeaponAction triple_bow() {
  inventory::TripleBulletWeaponAction a;
  a.distance = 15.0f;
  a.bullet_entity_type = entities::EntityType::Arrow;
  a.bullet_offset = 0.5f;
  a.damage = 4.0f;
  a.push = 0.25f;
  a.ignore_shield_chance = 0.3f;
  a.tag_mul = {{tags::Tag::Units, 2.0f}};
  a.pre_timeout = 0.2;
  a.post_timeout = 0.3;
  return a;
}

// What the fixture maker made, in order, and the prefixes it was asked for.
struct MadeBullets {
  std::vector<ecs::Entity> entities;
  std::vector<std::string> prefixes;
  // The bullet kind brings no transform (a kind that is no projectile).
  bool without_transform = false;
};

// The kind's own values, which a shot overwrites or keeps.
inline bullet::BulletComponent kind_bullet() {
  bullet::BulletComponent b;
  b.ignore_tags = {tags::Tag::Nature};
  b.critical_chance = 0.9f;
  b.ignore_shield_chance = 0.8f;
  b.tag = damage::DamageKind::fire;
  b.passthrough_tags = {tags::Tag::Buildings};
  return b;
}

inline ecs::Entity make_fixture_bullet(entities::EntityType, ecs::World& world, std::string_view prefix) {
  auto& made = world.fetch_mut<MadeBullets>();
  const ecs::Entity e = world.create_entity();
  if (!made.without_transform) world.insert(e, new_transform_component());
  world.insert(e, kind_bullet());
  world.insert(e, character::SpeedComponent{20.0f, 0.5f});
  world.insert(e, physics::new_physics_component());
  world.insert(e, InitialPositionComponent{});
  made.entities.push_back(e);
  made.prefixes.emplace_back(prefix);
  return e;
}

inline std::shared_ptr<const bt::BehaviorTree> tree_of(const bt::NodeSpec& spec, std::uint32_t actions) {
  auto tree = bt::build_tree(spec, actions);
  EXPECT_TRUE(tree.has_value());
  return tree ? *tree : nullptr;
}

struct CreatureWorld {
  ecs::World world;
  inventory::ItemsDatabase items;
  std::uint64_t next_id = 1;
  std::vector<ecs::Entity> scratch;

  explicit CreatureWorld(double dt = 0.1) {
    world.insert_resource(core::gameworld::Time{dt, 100.0});
    world.insert_resource(spatial::make_game_spatial_hash());
    world.insert_resource(tiled::WorldBorders{0.0f, 0.0f, 1000.0f, 1000.0f});
    world.insert_resource(MadeBullets{});
    ecs::ensure_access<BehaviorSystem>(world);
    ecs::ensure_access<TargetSearchSystem>(world);
    ecs::ensure_access<ai_unit::UnitBehaviorSystem>(world);
    ecs::ensure_access<tower::TowerSystem>(world);
    ecs::ensure_access<firetower::FireTowerSystem>(world);
    ecs::ensure_access<activity::ActivitySystem>(world);
    world.register_component<bullet::BulletComponent>();
    items.records[kSword] = weapon_record(kSword, inventory::ItemActionKind::meleeweapon, sword());
    items.records[kBow] = weapon_record(kBow, inventory::ItemActionKind::rangedweapon, bow());
    items.records[kTripleBow] = weapon_record(kTripleBow, inventory::ItemActionKind::triplebulletweapon, triple_bow());
    items.records[kBomb] = weapon_record(kBomb, inventory::ItemActionKind::suicide,
                                         inventory::SuicideAction{.distance = 1.0f, .pre_timeout = 1.0, .post_timeout = 2.0});
    items.records[kPickaxe] = weapon_record(kPickaxe, inventory::ItemActionKind::break_item, inventory::ToolAction{});
  }

  core::gameworld::Time& time() { return world.fetch_mut<core::gameworld::Time>(); }
  physics::PhysicsWorld& bodies() { return world.fetch_mut<physics::PhysicsWorld>(); }
  std::vector<damage::DamageEvent>& hits() { return world.fetch_mut<damage::DamageEvents>().events; }
  std::vector<network::NetworkBroadcastMessageType>& sent() {
    return world.fetch_mut<network::NetworkBroadcastQueue>().items;
  }
  MadeBullets& made() { return world.fetch_mut<MadeBullets>(); }

  void give_id(ecs::Entity e) {
    const std::uint64_t id = next_id++;
    world.insert(e, id::IdComponent{id});
    id::register_in_entity_table(world.fetch_mut<id::EntityTable>(), id, e);
  }
  std::uint64_t id_of(ecs::Entity e) { return world.fetch<id::EntityTable>().id_of(e).value_or(0); }

  // A solid ball of `radius` at `at` owned by `e`, with its PhysicsComponent.
  void give_body(ecs::Entity e, Vec2 at, float radius) {
    physics::BodyDesc desc;
    desc.position = at;
    desc.status = physics::BodyStatus::Static;
    const physics::BodyHandle body = bodies().insert_body(desc);
    const auto groups = physics::collision_groups_for(physics::CollisionGroupKind::DefaultGroup);
    bodies().attach_collider(body, {physics::CollisionShape::circle(radius), {}, groups, false});
    world.fetch_mut<physics::BodyOwnerMap>().owners[body] = {physics::BodyMode::Physics, e};
    physics::PhysicsComponent component = physics::new_physics_component();
    component.body = body;
    component.shape = physics::CollisionShape::circle(radius);
    world.insert(e, component);
  }

  // An entity of `kind` at `at` with an id, a body of radius 0.5 (optional),
  // a damage receiver, and a place in the spatial hash.
  ecs::Entity thing(Vec2 at, entities::EntityType kind = entities::EntityType::Player, bool body = true) {
    const ecs::Entity e = world.create_entity();
    world.insert(e, TransformComponent(at, 0.0f));
    world.insert(e, entities::EntityTypeComponent{kind});
    world.insert(e, damage::DamageReceiverComponent{});
    give_id(e);
    if (body) give_body(e, at, 0.5f);
    world.fetch_mut<spatial::SpatialHash>().insert(e, at);
    return e;
  }

  void move(ecs::Entity e, Vec2 to) {
    world.get_mut<TransformComponent>(e)->position.set(to);
    world.fetch_mut<spatial::SpatialHash>().update(e, to);
  }

  // A mob at `at` facing `rotation`, with the mob records, speed 4 x 1 and
  // the tree (none: a mob that never acts).
  ecs::Entity mob(Vec2 at, std::optional<bt::NodeSpec> tree = std::nullopt, float rotation = 0.0f) {
    const ecs::Entity e = thing(at, entities::EntityType::Spider);
    world.get_mut<TransformComponent>(e)->rotation.set(rotation);
    BehaviorComponent behavior;
    if (tree) behavior.tree = tree_of(*tree, kMobActionCount);
    world.insert(e, std::move(behavior));
    world.insert(e, BehaviorDataComponent{});
    world.insert(e, character::InputComponent{});
    world.insert(e, character::SpeedComponent{4.0f, 1.0f});
    world.insert(e, TargetSearchComponent{});
    return e;
  }
  BehaviorDataComponent& data(ecs::Entity e) { return *world.get_mut<BehaviorDataComponent>(e); }
  TargetSearchComponent& search(ecs::Entity e) { return *world.get_mut<TargetSearchComponent>(e); }
  character::InputComponent& input(ecs::Entity e) { return *world.get_mut<character::InputComponent>(e); }

  // One mob leaf action run directly, with the world as the behaviour system
  // hands it over.
  bt::Answer act(ecs::Entity e, MobAction kind, std::optional<double> dt = std::nullopt) {
    MobWorld shared = mob_world(world, items, scratch, &make_fixture_bullet);
    Mob mob{e,
            *world.get_mut<BehaviorDataComponent>(e),
            *world.get_mut<character::InputComponent>(e),
            *world.get<TransformComponent>(e),
            *world.get_mut<character::SpeedComponent>(e),
            *world.get_mut<TargetSearchComponent>(e),
            *world.get<physics::PhysicsComponent>(e),
            *world.get<damage::DamageReceiverComponent>(e)};
    return behavior_action(mob, shared, static_cast<std::uint8_t>(kind), dt.value_or(time().delta));
  }

  // Creations and deletions take effect (systems' joins see new entities
  // from then on), then the deferred updates (bullets) run.
  void maintain() { world.maintain(); }
};

// The messages of type M in the broadcast list, in order, with their addressee.
template <class M>
std::vector<std::pair<ecs::Entity, M>> broadcasts_of(CreatureWorld& w) {
  std::vector<std::pair<ecs::Entity, M>> out;
  for (const auto& item : w.sent()) {
    const auto* message = std::get_if<protos::AnyMessage>(&item.payload);
    const auto* m = message == nullptr ? nullptr : message->as<M>();
    const auto* to = std::get_if<network::BroadcastToViewers>(&item.recipients);
    if (m != nullptr && to != nullptr) out.emplace_back(to->entity, *m);
  }
  return out;
}

inline bool near(Vec2 a, Vec2 b, float eps = 1e-4f) { return std::abs(a.x - b.x) < eps && std::abs(a.y - b.y) < eps; }

}  // namespace velmoran::modules::ai::testing
