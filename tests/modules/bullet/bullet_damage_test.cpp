// Projectiles in a small world with real physics overlaps: what a hit does to
// the target and the projectile, reflections, boomerangs coming back (or
// ending when nobody can take them back), surplus boomerangs and the range.
#include "modules/bullet/systems/bullet_damage.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <string>

#include "modules/collisiondamage/contact_world.h"
#include "modules/network/protos/codec.h"
#include "modules/network/protos/rpc.msg.h"
#include "utils/random.h"

namespace velmoran::modules::bullet {
namespace bullet_damage_cases {

using testing::hits_on;

constexpr inventory::ItemType kBoomerangItem = 64;

// A single-item kind's record; a durability of -1 never wears.
inventory::ItemInfo item_record(inventory::ItemType kind, std::int32_t durability = -1) {
  inventory::ItemInfo info;
  info.stack = 1;
  info.durability = durability;
  info.has_durability = durability >= 0;
  info.item_type = kind;
  return info;
}

inventory::ItemsDatabase boomerang_database() {
  inventory::ItemsDatabase database;
  database.records[kBoomerangItem] = item_record(kBoomerangItem, 100);
  return database;
}

class Projectiles : public testing::ContactWorld {
 public:
  inventory::ItemsDatabase database = boomerang_database();
  BulletDamageSystem system{database};
  std::uint64_t next_id = 1;

  Projectiles() {
    world.register_component<BulletComponent>();
    world.register_component<ReflectBulletComponent>();
    world.register_component<entities::EntityTypeComponent>();
    world.register_component<id::IdComponent>();
    world.register_component<inventory::InventoryComponent>();
    world.register_component<physics::VelocityComponent>();
    world.register_component<character::SpeedComponent>();
    world.register_component<character::CharacterComponent>();
    world.register_component<InitialPositionComponent>();
    world.register_component<damage::DamageReceiverComponent>();
    world.register_component<network::NetworkComponent>();
    world.insert_resource(tags::Tags{});
    world.insert_resource(network::NetworkBroadcastQueue{});
    world.insert_resource(actions::ActionInvocations{});
    world.insert_resource(ecs::EventChannel<BulletHitEntityEvent>{});
    world.insert_resource(ecs::EventChannel<BulletRemovedEvent>{});
    world.insert_resource(ecs::EventChannel<fire::RequestFireEvent>{});
    world.insert_resource(ecs::EventChannel<drop::DropEvent>{});
    world.insert_resource(ecs::EventChannel<inventory::BreakItemEvent>{});
    hit_reader = world.fetch_mut<ecs::EventChannel<BulletHitEntityEvent>>().register_reader();
    removed_reader = world.fetch_mut<ecs::EventChannel<BulletRemovedEvent>>().register_reader();
    drop_reader = world.fetch_mut<ecs::EventChannel<drop::DropEvent>>().register_reader();
    break_reader = world.fetch_mut<ecs::EventChannel<inventory::BreakItemEvent>>().register_reader();
    system.setup(world);
  }

  // A portal trip of `traveller`, as the portal step writes it.
  void went_through_portal(ecs::Entity traveller) {
    world.fetch_mut<ecs::EventChannel<portal::PortalEvent>>().write(portal::PortalEvent{traveller, {}, {}});
  }

  // A player far from everything, with an id and an inventory.
  ecs::Entity player(Vec2 at = {50, 50}) {
    const ecs::Entity e = entity(at);
    world.insert(e, id::IdComponent{next_id++});
    world.insert(e, character::CharacterComponent{});
    world.insert(e, inventory::InventoryComponent{});
    world.insert(e, damage::DamageReceiverComponent{});
    return e;
  }

  // A solid target that takes damage.
  ecs::Entity target(Vec2 at = {0, 0}) {
    const ecs::Entity e = walker(at);
    world.insert(e, id::IdComponent{next_id++});
    world.insert(e, damage::DamageReceiverComponent{});
    return e;
  }

  // An arrow of `owner` at `at`: a small sensor flying right at speed 1.
  ecs::Entity arrow(ecs::Entity owner, Vec2 at = {0, 0}) {
    const ecs::Entity e = entity(at);
    const auto body = bodies().insert_body({.position = at, .linear_velocity = {1, 0}});
    bodies().attach_collider(body, {physics::CollisionShape::circle(0.2f), {}, testing::kGroups, true});
    world.fetch_mut<physics::BodyOwnerMap>().owners[body] = {physics::BodyMode::Physics, e};
    physics::PhysicsComponent physics;
    physics.body = body;
    world.insert(e, physics);
    world.insert(e, id::IdComponent{next_id++});
    world.insert(e, entities::EntityTypeComponent{entities::EntityType::Arrow});
    world.insert(e, InitialPositionComponent{at});
    BulletComponent bullet;
    bullet.damage = 7.0f;
    bullet.distance = 100.0f;
    world.insert(e, std::move(bullet));
    child_of(e, owner);
    return e;
  }

  // A boomerang of `owner` out at `at`, thrown from slot 3.
  ecs::Entity boomerang(ecs::Entity owner, Vec2 at, double flight_time = 1.0) {
    const ecs::Entity e = arrow(owner, at);
    BulletComponent& b = bullet(e);
    b.movement_mode = MovementMode::Boomerang;
    b.return_type = kBoomerangItem;
    b.durability = 10;
    b.slot = 3;
    b.uuid = "boomerang-uuid";
    b.flight_time = flight_time;
    world.insert(e, physics::VelocityComponent{});
    world.insert(e, character::SpeedComponent{4.0f, 1.0f});
    return e;
  }

  BulletComponent& bullet(ecs::Entity e) { return *world.get_mut<BulletComponent>(e); }

  void tag_table(ecs::Entity e, std::initializer_list<tags::Tag> carried) {
    world.fetch_mut<tags::Tags>().set_entity_tags(e.index, std::vector<tags::Tag>(carried));
  }

  // One tick: the physics step leaves its events, then the system runs.
  std::vector<damage::DamageEvent> tick() {
    physics();
    system.run(world);
    return take_hits();
  }

  // A run without a physics step (no overlaps).
  void run() {
    world.maintain();
    system.run(world);
  }

  // The broadcast kinds of the tick for `e`, in order, and forgets them.
  std::vector<protos::MessageType> broadcasts_for(ecs::Entity e) {
    std::vector<protos::MessageType> out;
    for (const auto& item : world.fetch<network::NetworkBroadcastQueue>().items) {
      const auto* to = std::get_if<network::BroadcastToViewers>(&item.recipients);
      const auto* message = std::get_if<protos::AnyMessage>(&item.payload);
      if (to != nullptr && to->entity == e && message != nullptr) out.push_back(message->type);
    }
    return out;
  }

  template <class E>
  std::vector<E> read(ecs::ReaderId reader) {
    const auto events = world.fetch<ecs::EventChannel<E>>().read(reader);
    return {events.begin(), events.end()};
  }

  // Deleted by the run (and gone after the maintenance).
  bool removed(ecs::Entity e) {
    world.maintain();
    return !world.is_alive(e);
  }

  ecs::ReaderId hit_reader, removed_reader, drop_reader, break_reader;
};

const std::vector<protos::MessageType> kDestroyedByHit = {protos::RPCObjectWillBeRemoved::kMessageType,
                                                          protos::RPCObjectSimulateDeath::kMessageType};
const std::vector<protos::MessageType> kEnded = {protos::RPCObjectDeath::kMessageType};

TEST(BulletDamage, WhatAHitDoesToTheTargetAndTheProjectile) {
  struct Case {
    const char* target;
    bool damage_event;
    bool destroyed;
    bool returning;
  };
  const Case cases[] = {
      {"stranger", true, true, false},
      {"owner", false, false, false},
      {"wall related to the owner", true, true, false},
      {"team mate", false, false, false},
      {"related, ignore-tagged", false, false, false},
      {"stranger, ignore-tagged", true, true, false},
      {"solid without damage receiver", false, true, false},
      {"pass-through tagged", true, false, true},
      {"pass-through tagged with phantom shield", true, true, false},
      {"kind ignored", false, false, false},
      {"hit before", false, false, false},
      {"sensor", false, false, false},
      {"stranger, by a boomerang", true, false, true},
  };
  for (const Case& c : cases) {
    Projectiles w;
    const std::string what = c.target;
    const ecs::Entity owner = w.player();
    ecs::Entity target;
    if (what == "owner") {
      target = owner;
      w.world.get_mut<TransformComponent>(owner)->position.set({0, 0});
      const auto body = w.bodies().insert_body({.position = {0, 0}});
      w.bodies().attach_collider(body, {physics::CollisionShape::circle(0.3f), {}, testing::kGroups, false});
      w.world.fetch_mut<physics::BodyOwnerMap>().owners[body] = {physics::BodyMode::Physics, owner};
    } else if (what == "sensor") {
      target = w.pad({0, 0});
      w.world.insert(target, damage::DamageReceiverComponent{});
    } else {
      target = w.target();
    }
    const ecs::Entity arrow = what == "stranger, by a boomerang" ? w.boomerang(owner, {0, 0}) : w.arrow(owner);
    BulletComponent& b = w.bullet(arrow);
    b.ignore_tags = {tags::Tag::Buildings};
    b.passthrough_tags = {tags::Tag::Units};
    b.ignore_types = {entities::EntityType::Fire};
    if (what == "wall related to the owner" || what == "related, ignore-tagged") w.child_of(target, owner);
    if (what == "team mate") {
      w.child_of(target, owner);
      w.world.insert(target, character::CharacterComponent{});
    }
    if (what == "related, ignore-tagged" || what == "stranger, ignore-tagged") w.tag_table(target, {tags::Tag::Buildings});
    if (what == "solid without damage receiver") w.world.remove<damage::DamageReceiverComponent>(target);
    if (what.starts_with("pass-through")) w.tag_table(target, {tags::Tag::Units});
    if (what == "pass-through tagged with phantom shield") {
      inventory::InventoryComponent inventory;
      inventory.shield_slot.value.stack = inventory::make_item_stack(item_record(kPhantomShield), 1);
      w.world.insert(target, std::move(inventory));
    }
    if (what == "kind ignored") w.world.insert(target, entities::EntityTypeComponent{entities::EntityType::Fire});
    if (what == "hit before") b.hit_list = {target};

    const auto hits = w.tick();
    EXPECT_EQ(hits_on(hits, target).size(), c.damage_event ? 1u : 0u) << c.target;
    EXPECT_EQ(w.read<BulletHitEntityEvent>(w.hit_reader).size(), c.damage_event ? 1u : 0u) << c.target;
    EXPECT_EQ(w.broadcasts_for(arrow), c.destroyed ? kDestroyedByHit : std::vector<protos::MessageType>{})
        << c.target;
    if (!c.destroyed) {
      EXPECT_EQ(w.bullet(arrow).returning, c.returning) << c.target;
    }
    EXPECT_EQ(w.removed(arrow), c.destroyed) << c.target;
  }
}

TEST(BulletDamage, ADamagingHitCarriesTheShotAndTellsWhereItLanded) {
  Projectiles w;
  const ecs::Entity owner = w.player();
  const ecs::Entity target = w.target({0.25f, 0});
  w.world.get_mut<TransformComponent>(target)->rotation.set(std::numbers::pi_v<float> / 2);
  const ecs::Entity arrow = w.arrow(owner);
  BulletComponent& b = w.bullet(arrow);
  b.push = 3.0f;
  b.critical_chance = 0.25f;
  b.ignore_shield_chance = 0.5f;
  b.item = 6;
  b.second_item = 5;
  b.tag = damage::DamageKind::range;
  b.link = 77;
  b.tag_mul = tags::TagMultipliers{{tags::Tag::Buildings, 2.0f}};
  b.collider = actions::ActionEntry{"mark", nullptr};
  b.death = actions::ActionEntry{"spawn", nullptr};

  const auto hits = w.tick();
  ASSERT_EQ(hits.size(), 1u);
  const damage::DamageEvent& hit = hits[0];
  EXPECT_EQ(hit.from, owner);
  EXPECT_EQ(hit.to, target);
  EXPECT_EQ(hit.damage, 7.0f);
  EXPECT_EQ(hit.power, 0.0f);
  EXPECT_EQ(hit.push, 3.0f);
  EXPECT_EQ(hit.critical_chance, 0.25f);
  EXPECT_EQ(hit.ignore_shield_chance, 0.5f);
  EXPECT_EQ(hit.fire_chance, 0.0f);
  EXPECT_EQ(hit.item, 6);
  EXPECT_EQ(hit.second_item, 5);
  EXPECT_EQ(hit.tag, damage::DamageKind::range);
  EXPECT_TRUE(hit.no_mirror);
  EXPECT_FALSE(hit.redirectable);
  EXPECT_FALSE(hit.ignore_relation);
  EXPECT_FALSE(hit.no_credit);
  EXPECT_FALSE(hit.action);
  ASSERT_TRUE(hit.tag_mul);
  EXPECT_EQ(hit.tag_mul->at(tags::Tag::Buildings), 2.0f);

  const auto events = w.read<BulletHitEntityEvent>(w.hit_reader);
  ASSERT_EQ(events.size(), 1u);
  EXPECT_EQ(events[0].owner, owner);
  EXPECT_EQ(events[0].link, 77u);
  EXPECT_EQ(events[0].kind, entities::EntityType::Arrow);
  // 0.25 to the left of a target facing up lies 0.25 behind it in its frame.
  EXPECT_NEAR(events[0].offset.x, 0.0f, 1e-5f);
  EXPECT_NEAR(events[0].offset.y, 0.25f, 1e-5f);

  // The owner's collider action names the target; the death action the spot.
  const auto& pending = w.world.fetch<actions::ActionInvocations>().entities.at(owner).invocations;
  const auto* targets = std::get_if<actions::ActionTargetEntities>(&pending.at("mark").target);
  ASSERT_NE(targets, nullptr);
  EXPECT_EQ(targets->entities, actions::ActionTargetList{target});
  const auto* spot = std::get_if<actions::ActionTargetPosition>(&pending.at("spawn").target);
  ASSERT_NE(spot, nullptr);
  EXPECT_EQ(spot->point, (Vec2{0, 0}));
}

TEST(BulletDamage, AFireMakingProjectileAsksForFireAboutOneHitInTen) {
  velmoran::random::seed_thread_generator(18);
  std::size_t fires = 0;
  for (int i = 0; i < 400; ++i) {
    Projectiles w;
    auto& requests = w.world.fetch_mut<ecs::EventChannel<fire::RequestFireEvent>>();
    const auto reader = requests.register_reader();
    const ecs::Entity owner = w.player();
    const ecs::Entity target = w.target();
    w.bullet(w.arrow(owner)).make_fire = true;
    w.tick();
    for (const auto& request : requests.read(reader)) {
      EXPECT_EQ(request.entity, target);
      ++fires;
    }
  }
  EXPECT_GT(fires, 20u);
  EXPECT_LT(fires, 70u);
}

TEST(BulletDamage, HomingTurnsTowardsUnrelatedPreyAhead) {
  struct Case {
    const char* what;
    bool turned;
  };
  const Case cases[] = {
      {"character ahead", true},  {"owner without the skill", false}, {"character behind", false},
      {"owner's ally ahead", false}, {"untagged ahead", false},     {"character beyond reach", false},
  };
  for (const Case& c : cases) {
    Projectiles w;
    w.world.register_component<progression::SkillTreeComponent>();
    const std::string what = c.what;
    const ecs::Entity owner = w.player();
    if (what != "owner without the skill") {
      w.world.insert(owner, progression::SkillTreeComponent{.selected_skills = {3, kAutoGuidedBullets}});
    }
    const Vec2 at = what == "character behind" ? Vec2{-2, 1} : what == "character beyond reach" ? Vec2{3.5f, 1} : Vec2{2, 1};
    const ecs::Entity prey = w.walker(at);
    if (what != "untagged ahead") w.tag_table(prey, {tags::Tag::Characters});
    if (what == "owner's ally ahead") w.child_of(prey, owner);
    const ecs::Entity arrow = w.arrow(owner);
    w.world.insert(arrow, character::SpeedComponent{1.0f, 1.0f});
    w.tick();
    const auto state = w.bodies().body(w.body_of(arrow));
    ASSERT_TRUE(state);
    if (c.turned) {
      // 0.85 of the old heading plus 0.15 towards the prey, at the old speed.
      const Vec2 turned = Vec2{0.85f, 0} + Vec2{2, 1} * (0.15f / std::sqrt(5.0f));
      const Vec2 expected = turned * (1.0f / turned.length());
      EXPECT_NEAR(state->linear_velocity.x, expected.x, 1e-4f) << c.what;
      EXPECT_NEAR(state->linear_velocity.y, expected.y, 1e-4f) << c.what;
      EXPECT_NEAR(state->angle, std::atan2(expected.y, expected.x), 1e-4f) << c.what;
    } else {
      EXPECT_EQ(state->linear_velocity, (Vec2{1, 0})) << c.what;
    }
  }
}

TEST(BulletDamage, TwoReflectWallsReflectOnce) {
  Projectiles w;
  const ecs::Entity owner = w.player();
  const ecs::Entity first = w.target({0.3f, 0});
  const ecs::Entity second = w.target({-0.3f, 0});
  for (const ecs::Entity wall : {first, second}) w.world.insert(wall, ReflectBulletComponent{false});
  const ecs::Entity arrow = w.arrow(owner);
  w.bullet(arrow).allow_redirect = true;

  EXPECT_TRUE(w.tick().empty()) << "a reflection is no hit";
  const auto* child = w.world.get<hierarchy::ChildComponent>(arrow);
  const ecs::Entity reflector = child->parent;
  EXPECT_TRUE(reflector == first || reflector == second);
  EXPECT_FALSE(w.bullet(arrow).allow_redirect) << "nothing reflects it again";
  EXPECT_EQ(w.bullet(arrow).last_redirect, 100.0);
  EXPECT_EQ(w.world.get<InitialPositionComponent>(arrow)->position,
            w.world.get<TransformComponent>(reflector)->position.get());
  const auto state = w.bodies().body(w.body_of(arrow));
  ASSERT_TRUE(state);
  EXPECT_NEAR(state->linear_velocity.x, -1.0f, 1e-3f) << "sent back the way it came";
  EXPECT_NEAR(state->linear_velocity.y, 0.0f, 1e-3f);
  EXPECT_NEAR(std::abs(state->angle), std::numbers::pi_v<float>, 1e-3f);
  EXPECT_FALSE(w.removed(arrow));
}

TEST(BulletDamage, AReflectShieldTurnsTheProjectileAndWearsOut) {
  Projectiles w;
  const ecs::Entity owner = w.player();
  const ecs::Entity guard = w.target({0.25f, 0});
  w.world.get_mut<TransformComponent>(guard)->rotation.set(std::numbers::pi_v<float> / 2);
  inventory::InventoryComponent inventory;
  inventory.shield_slot.value.stack = inventory::make_item_stack(item_record(kReflectShield, 1), 1);
  w.world.insert(guard, std::move(inventory));
  w.world.insert(guard, network::NetworkComponent{});
  const ecs::Entity arrow = w.arrow(owner);
  w.bullet(arrow).allow_redirect = true;

  EXPECT_TRUE(w.tick().empty());
  EXPECT_EQ(w.world.get<hierarchy::ChildComponent>(arrow)->parent, guard) << "the guard owns it now";
  EXPECT_TRUE(w.bullet(arrow).allow_redirect) << "a shield can reflect it again";
  const auto state = w.bodies().body(w.body_of(arrow));
  ASSERT_TRUE(state);
  EXPECT_NEAR(state->linear_velocity.x, 0.0f, 1e-3f) << "sent where the guard faces";
  EXPECT_NEAR(state->linear_velocity.y, 1.0f, 1e-3f);

  EXPECT_FALSE(w.world.get<inventory::InventoryComponent>(guard)->shield_slot.get().stack) << "worn out";
  const auto breaks = w.read<inventory::BreakItemEvent>(w.break_reader);
  ASSERT_EQ(breaks.size(), 1u);
  EXPECT_TRUE(breaks[0].broken_slot.is_shield);
  EXPECT_EQ(breaks[0].item_type, kReflectShield);
  const auto& sent = w.world.get<network::NetworkComponent>(guard)->outgoing;
  ASSERT_EQ(sent.size(), 1u);
  ASSERT_NE(sent[0].as<protos::RPCItemBroken>(), nullptr);
  EXPECT_EQ(sent[0].as<protos::RPCItemBroken>()->item_type, kReflectShield);
}

TEST(BulletDamage, ACaughtBoomerangGoesBackIntoItsSlotOneDurabilityLower) {
  Projectiles w;
  const ecs::Entity owner = w.player({0, 0});
  const ecs::Entity boomerang = w.boomerang(owner, {0.6f, 0}, 0.5);
  w.bullet(boomerang).returning = true;
  w.bullet(boomerang).source = "user-1";
  w.run();
  ASSERT_TRUE(w.removed(boomerang)) << "0.6 from the owner is within 0.5 x 0.75 + 0.5";
  const auto& slot = w.world.get<inventory::InventoryComponent>(owner)->grid.slots[3];
  ASSERT_TRUE(slot.stack);
  EXPECT_EQ(slot.stack->kind(), kBoomerangItem);
  EXPECT_EQ(slot.stack->item.durability, 9);
  EXPECT_EQ(slot.stack->uuid, "boomerang-uuid");
  EXPECT_EQ(slot.stack->source, "user-1");
  EXPECT_TRUE(w.read<drop::DropEvent>(w.drop_reader).empty());
}

TEST(BulletDamage, AReturningBoomerangFliesToItsOwnerFasterTheLongerItFlew) {
  Projectiles w;
  const ecs::Entity owner = w.player({0, 0});
  const ecs::Entity boomerang = w.boomerang(owner, {10, 0}, 1.75);
  w.bullet(boomerang).returning = true;
  w.run();
  EXPECT_EQ(w.bullet(boomerang).flight_time, 2.0);
  // Speed 4 x 1 plus 5 x 2 seconds, towards the owner.
  EXPECT_FLOAT_EQ(w.world.get<physics::VelocityComponent>(boomerang)->linear.x, -14.0f);
  EXPECT_FALSE(w.bullet(boomerang).caught);
  EXPECT_FALSE(w.removed(boomerang));
}

// The spin comes from the projectile's settings every tick, for a boomerang
// kind flying out, flying back, or flying like an arrow.
TEST(BulletDamage, AProjectileWithAWantedVelocitySpinsAtItsAngularSpeed) {
  struct Case {
    MovementMode mode;
    bool returning;
    float angular_speed;
  };
  for (const Case& c : {Case{MovementMode::Boomerang, false, 6.0f}, Case{MovementMode::Boomerang, true, -3.5f},
                        Case{MovementMode::Normal, false, 8.0f}, Case{MovementMode::Boomerang, false, 0.0f}}) {
    SCOPED_TRACE(c.angular_speed);
    Projectiles w;
    const ecs::Entity owner = w.player({0, 0});
    const ecs::Entity boomerang = w.boomerang(owner, {10, 0});
    w.bullet(boomerang).movement_mode = c.mode;
    w.bullet(boomerang).returning = c.returning;
    w.bullet(boomerang).angular_speed = c.angular_speed;
    w.world.get_mut<physics::VelocityComponent>(boomerang)->angular = 1.0f;
    w.run();
    EXPECT_EQ(w.world.get<physics::VelocityComponent>(boomerang)->angular, c.angular_speed);
  }
}

TEST(BulletDamage, ABoomerangNobodyCanTakeBackEndsAndDropsItsItem) {
  const char* const owners[] = {"dead", "without transform", "without inventory"};
  for (const std::string owner_state : owners) {
    Projectiles w;
    const ecs::Entity owner = w.player({0, 0});
    const ecs::Entity boomerang = w.boomerang(owner, {0.2f, 0});
    w.bullet(boomerang).returning = true;
    if (owner_state == "dead") w.world.delete_entity(owner);
    if (owner_state == "without transform") w.world.remove<TransformComponent>(owner);
    if (owner_state == "without inventory") w.world.remove<inventory::InventoryComponent>(owner);
    w.run();
    EXPECT_EQ(w.broadcasts_for(boomerang), kEnded) << owner_state;
    const auto drops = w.read<drop::DropEvent>(w.drop_reader);
    ASSERT_EQ(drops.size(), 1u) << owner_state;
    EXPECT_EQ(drops[0].stack.kind(), kBoomerangItem);
    EXPECT_EQ(drops[0].stack.item.durability, 9);
    EXPECT_EQ(drops[0].position.x, 0.2f);
    EXPECT_TRUE(w.removed(boomerang)) << owner_state;
  }
}

TEST(BulletDamage, AWornOutBoomerangIsAnnouncedNotReturned) {
  Projectiles w;
  const ecs::Entity owner = w.player({0, 0});
  w.world.insert(owner, network::NetworkComponent{});
  const ecs::Entity boomerang = w.boomerang(owner, {0.2f, 0});
  w.bullet(boomerang).returning = true;
  w.bullet(boomerang).durability = 1;
  w.run();
  EXPECT_TRUE(w.removed(boomerang));
  const auto& sent = w.world.get<network::NetworkComponent>(owner)->outgoing;
  ASSERT_EQ(sent.size(), 1u);
  ASSERT_NE(sent[0].as<protos::RPCItemBroken>(), nullptr);
  EXPECT_EQ(sent[0].as<protos::RPCItemBroken>()->item_type, kBoomerangItem);
  for (const auto& slot : w.world.get<inventory::InventoryComponent>(owner)->grid.slots) EXPECT_FALSE(slot.stack);
}

TEST(BulletDamage, ASurplusBoomerangIsDroppedOldestFirst) {
  Projectiles w;
  const ecs::Entity owner = w.player({0, 0});
  const ecs::Entity other_owner = w.player({0, 0});
  const ecs::Entity newer = w.boomerang(owner, {20, 0}, 1.0);
  const ecs::Entity older = w.boomerang(owner, {30, 0}, 2.0);
  const ecs::Entity alone = w.boomerang(other_owner, {40, 0}, 5.0);
  w.run();
  const auto drops = w.read<drop::DropEvent>(w.drop_reader);
  ASSERT_EQ(drops.size(), 1u);
  EXPECT_EQ(drops[0].entity, owner);
  EXPECT_EQ(drops[0].position.x, 30.0f);
  EXPECT_EQ(drops[0].stack.kind(), kBoomerangItem);
  EXPECT_TRUE(w.removed(older));
  EXPECT_FALSE(w.removed(newer));
  EXPECT_FALSE(w.removed(alone));
}

TEST(BulletDamage, PastItsRangeAProjectileEndsAndABoomerangTurnsBack) {
  Projectiles w;
  const ecs::Entity owner = w.player({0, 0});
  const ecs::Entity arrow = w.arrow(owner, {5, 0});
  w.bullet(arrow).distance = 4.0f;
  w.bullet(arrow).link = 9;
  w.bullet(arrow).death = actions::ActionEntry{"spawn", nullptr};
  const ecs::Entity short_of_range = w.arrow(owner, {3, 0});
  w.world.get_mut<InitialPositionComponent>(short_of_range)->position = {0, 0};
  w.bullet(short_of_range).distance = 4.0f;
  const ecs::Entity boomerang = w.boomerang(owner, {5, 5});
  w.bullet(boomerang).distance = 4.0f;
  for (const ecs::Entity e : {arrow, boomerang}) w.world.get_mut<InitialPositionComponent>(e)->position = {0, 0};
  w.run();

  EXPECT_EQ(w.broadcasts_for(arrow), kEnded);
  const auto removed = w.read<BulletRemovedEvent>(w.removed_reader);
  ASSERT_EQ(removed.size(), 1u);
  EXPECT_EQ(removed[0].owner, owner);
  EXPECT_EQ(removed[0].link, 9u);
  EXPECT_EQ(removed[0].kind, entities::EntityType::Arrow);
  const auto& pending = w.world.fetch<actions::ActionInvocations>().entities.at(owner).invocations;
  EXPECT_EQ(std::get<actions::ActionTargetPosition>(pending.at("spawn").target).point, (Vec2{5, 0}));
  EXPECT_TRUE(w.bullet(boomerang).returning);
  EXPECT_FALSE(w.bullet(short_of_range).returning);
  EXPECT_TRUE(w.removed(arrow));
  EXPECT_FALSE(w.removed(boomerang));
  EXPECT_FALSE(w.removed(short_of_range));
}

// A boomerang comes back at once, wherever it is, when its owner went
// through a portal since the last run; another traveller's trip, or one made
// before the boomerang flew (read by a run with nothing in flight), changes
// nothing.
TEST(BulletDamage, ABoomerangIsCaughtAtOnceWhenItsOwnerGoesThroughAPortal) {
  struct Case {
    const char* name;
    bool owner_travels;
    bool stranger_travels;
    bool trip_before_the_throw;
    bool caught;
  };
  const Case cases[] = {
      {"the owner went through", true, false, false, true},
      {"somebody else went through", false, true, false, false},
      {"the owner went through before it threw", true, false, true, false},
      {"nobody went through", false, false, false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Projectiles w;
    const ecs::Entity owner = w.player({0, 0});
    const ecs::Entity stranger = w.player({5, 5});
    if (c.trip_before_the_throw) {
      w.went_through_portal(owner);
      w.run();
    }
    const ecs::Entity boomerang = w.boomerang(owner, {30, 0});
    if (c.owner_travels && !c.trip_before_the_throw) w.went_through_portal(owner);
    if (c.stranger_travels) w.went_through_portal(stranger);
    w.run();
    EXPECT_EQ(w.removed(boomerang), c.caught);
    const auto& slot = w.world.get<inventory::InventoryComponent>(owner)->grid.slots[3];
    EXPECT_EQ(slot.stack.has_value(), c.caught) << "back in the slot it was thrown from";
    if (!c.caught) {
      EXPECT_FALSE(w.bullet(boomerang).returning) << "still flying out";
    }
    EXPECT_TRUE(w.read<drop::DropEvent>(w.drop_reader).empty());
  }
}

// A character on foot in the middle of a blow with a deflecting weapon parries
// a projectile that may be redirected: no hit, the projectile is sent where
// the character faces and becomes its own, and the weapon in the active slot
// wears by 2 (breaking at 0). Standing, a weapon that does not deflect, low
// stamina, a boomerang or a projectile that may not be redirected: a hit.
TEST(BulletDamage, ACharacterPunchingWithADeflectingWeaponParries) {
  struct Case {
    const char* name;
    character::NormalAction action = character::NormalAction::Punching;
    bool deflects = true;
    bool out_of_breath = false;
    bool boomerang = false;
    bool redirectable = true;
    std::int32_t durability = 10;
    std::uint64_t active_slot = 0;
    bool is_owner = false;
    bool parried = true;
    std::int32_t durability_after = 8;
  };
  const Case cases[] = {
      {.name = "punching with a deflecting weapon"},
      {.name = "the weapon's last two points: it breaks", .durability = 2, .durability_after = 0},
      {.name = "a weapon that never wears", .durability = -1, .durability_after = -1},
      {.name = "the active slot outside the grid", .active_slot = 99, .durability_after = 10},
      {.name = "its own projectile", .is_owner = true},
      {.name = "standing", .action = character::NormalAction::Stay, .parried = false, .durability_after = 10},
      {.name = "a weapon that does not deflect", .deflects = false, .parried = false, .durability_after = 10},
      {.name = "out of breath", .out_of_breath = true, .parried = false, .durability_after = 10},
      {.name = "a boomerang", .boomerang = true, .parried = false, .durability_after = 10},
      {.name = "not redirectable", .redirectable = false, .parried = false, .durability_after = 10},
  };
  constexpr inventory::ItemType kKatana = 33;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Projectiles w;
    w.world.register_component<stamina::StaminaComponent>();
    const ecs::Entity shooter = w.player();
    const ecs::Entity guard = w.target({0.25f, 0});
    w.world.get_mut<TransformComponent>(guard)->rotation.set(std::numbers::pi_v<float> / 2);
    w.world.insert(guard, network::NetworkComponent{});
    inventory::ItemInfo katana = item_record(kKatana, c.durability);
    inventory::MeleeWeaponAction melee;
    melee.redirect = c.deflects;
    katana.item_action = inventory::ItemAction(inventory::ItemActionKind::meleeweapon, melee);
    inventory::InventoryComponent inventory;
    inventory.grid.slots[0].stack = inventory::make_item_stack(katana, 1);
    inventory.grid.slots[0].is_dirty = false;
    inventory.active_index.value = c.active_slot;
    w.world.insert(guard, std::move(inventory));
    character::NormalState blow = character::timed_state(c.action, 0.2);
    blow.item = katana;
    w.world.insert(guard, character::CharacterComponent{.state = blow});
    if (c.out_of_breath) w.world.insert(guard, stamina::StaminaComponent{.low_mode = true});
    const ecs::Entity owner = c.is_owner ? guard : shooter;
    const ecs::Entity projectile = c.boomerang ? w.boomerang(owner, {0, 0}) : w.arrow(owner);
    w.bullet(projectile).allow_redirect = c.redirectable;

    const auto hits = w.tick();
    if (!c.is_owner) {
      EXPECT_EQ(hits_on(hits, guard).size(), c.parried ? 0u : 1u);
    }
    const auto* held = w.world.get<inventory::InventoryComponent>(guard);
    const auto& slot = held->grid.slots[0];
    if (c.durability_after > 0 || c.durability < 0) {
      ASSERT_TRUE(slot.stack);
      EXPECT_EQ(slot.stack->item.durability, c.durability_after);
    }
    const auto breaks = w.read<inventory::BreakItemEvent>(w.break_reader);
    if (c.parried) {
      EXPECT_FALSE(w.removed(projectile));
      EXPECT_EQ(w.world.get<hierarchy::ChildComponent>(projectile)->parent, guard) << "the guard owns it now";
      EXPECT_TRUE(w.bullet(projectile).allow_redirect) << "a parry leaves it redirectable";
      const auto state = w.bodies().body(w.body_of(projectile));
      ASSERT_TRUE(state);
      EXPECT_NEAR(state->linear_velocity.x, 0.0f, 1e-3f) << "sent where the guard faces";
      EXPECT_NEAR(state->linear_velocity.y, 1.0f, 1e-3f);
      EXPECT_TRUE(held->grid.is_dirty);
      EXPECT_EQ(slot.is_dirty, c.active_slot == 0);
    }
    const auto& sent = w.world.get<network::NetworkComponent>(guard)->outgoing;
    if (c.durability_after == 0) {
      EXPECT_FALSE(slot.stack) << "worn out";
      ASSERT_EQ(breaks.size(), 1u);
      EXPECT_FALSE(breaks[0].broken_slot.is_shield);
      EXPECT_EQ(breaks[0].broken_slot.grid_index, 0u);
      EXPECT_EQ(breaks[0].item_type, kKatana);
      ASSERT_EQ(sent.size(), 1u);
      ASSERT_NE(sent[0].as<protos::RPCItemBroken>(), nullptr);
      EXPECT_EQ(sent[0].as<protos::RPCItemBroken>()->item_type, kKatana);
    } else {
      EXPECT_TRUE(breaks.empty());
      EXPECT_TRUE(sent.empty());
    }
  }
}

// Under the crown hat a parry wears the weapon by 0 or by 2, about as often.
TEST(BulletDamage, TheCrownHatSparesAboutEveryOtherParry) {
  velmoran::random::seed_thread_generator(7);
  constexpr inventory::ItemType kKatana = 33;
  std::size_t spared = 0;
  constexpr int kParries = 200;
  for (int i = 0; i < kParries; ++i) {
    Projectiles w;
    const ecs::Entity guard = w.target({0.25f, 0});
    inventory::ItemInfo katana = item_record(kKatana, 50);
    inventory::MeleeWeaponAction melee;
    melee.redirect = true;
    katana.item_action = inventory::ItemAction(inventory::ItemActionKind::meleeweapon, melee);
    inventory::InventoryComponent inventory;
    inventory.grid.slots[0].stack = inventory::make_item_stack(katana, 1);
    inventory.hat_slot.value.stack = inventory::make_item_stack(item_record(kCrownHat), 1);
    w.world.insert(guard, std::move(inventory));
    character::NormalState blow = character::timed_state(character::NormalAction::Punching, 0.2);
    blow.item = katana;
    w.world.insert(guard, character::CharacterComponent{.state = blow});
    w.bullet(w.arrow(w.player())).allow_redirect = true;
    w.tick();
    const std::int32_t left = w.world.get<inventory::InventoryComponent>(guard)->grid.slots[0].stack->item.durability;
    ASSERT_TRUE(left == 50 || left == 48) << left;
    if (left == 50) ++spared;
  }
  EXPECT_GT(spared, 70u);
  EXPECT_LT(spared, 130u);
}

}  // namespace bullet_damage_cases
}  // namespace velmoran::modules::bullet
