// Shooting towers (reload in whole ticks, only ranged weapons fire, the
// bullet led to where the target will be), fire-watcher towers (the beam's
// sweep, the spraying notices) and the player activity check.
#include <gtest/gtest.h>

#include <cmath>
#include <tuple>
#include <type_traits>
#include <vector>

#include "creature_world.h"
#include "core/argconfig/config.h"
#include "core/ecs/join.h"
#include "entities/factory.h"
#include "entities/projectiles.h"
#include "modules/hierarchy/components.h"
#include "modules/id/components.h"
#include "modules/tags/components.h"

namespace velmoran::modules::ai {
namespace towers_cases {

using namespace testing;

struct TowerWorld : CreatureWorld {
  using CreatureWorld::CreatureWorld;
  tower::TowerSystem system{items, &make_fixture_bullet};

  ecs::Entity shooting_tower(Vec2 at, inventory::ItemType weapon, double timeout) {
    const ecs::Entity e = thing(at, entities::EntityType::ArcherTower);
    world.insert(e, tower::TowerComponent{timeout, timeout, weapon});
    world.insert(e, TargetSearchComponent{});
    return e;
  }
  // Runs one tick; whether the tower announced a shot.
  bool tick() {
    maintain();
    sent().clear();
    system.run(world);
    maintain();
    return !broadcasts_of<protos::RPCPlayerAttack>(*this).empty();
  }
};

// The overshoot is dropped: the interval is the reload rounded up to whole
// ticks, and a timer at exactly 0 has not run out.
TEST(Towers, ReloadIsRoundedUpToWholeTicks) {
  struct Case {
    double dt;
    std::vector<int> shots;
  };
  for (const Case& c : {Case{0.25, {9, 18, 27}}, Case{0.3, {7, 14, 21}}}) {
    SCOPED_TRACE(c.dt);
    TowerWorld w(c.dt);
    const ecs::Entity t = w.shooting_tower({0, 0}, kBow, 2.0);
    w.search(t).target = w.thing({10, 0});
    std::vector<int> shots;
    for (int tick = 1; tick <= 27; ++tick) {
      if (w.tick()) shots.push_back(tick);
    }
    EXPECT_EQ(shots, c.shots);
    EXPECT_EQ(w.made().entities.size(), c.shots.size());
  }
}

TEST(Towers, AMeleeWeaponNeverFiresAndTheReloadStillRestarts) {
  TowerWorld w(0.5);
  const ecs::Entity t = w.shooting_tower({0, 0}, kSword, 1.0);
  w.search(t).target = w.thing({5, 0});
  for (int tick = 1; tick <= 9; ++tick) EXPECT_FALSE(w.tick());
  EXPECT_TRUE(w.made().entities.empty());
  // Ticks of 0.5 from 1.0: below 0 on every third tick, which restarts the reload.
  EXPECT_DOUBLE_EQ(w.world.get<tower::TowerComponent>(t)->timer, 1.0);
}

TEST(Towers, NoTargetOrADeadOneMeansNoShotAndAFullReload) {
  TowerWorld w(0.5);
  const ecs::Entity t = w.shooting_tower({0, 0}, kBow, 1.0);
  for (int tick = 1; tick <= 3; ++tick) EXPECT_FALSE(w.tick());
  EXPECT_DOUBLE_EQ(w.world.get<tower::TowerComponent>(t)->timer, 1.0);
  const ecs::Entity target = w.thing({5, 0});
  w.search(t).target = target;
  w.world.delete_entity(target);
  w.maintain();
  for (int tick = 1; tick <= 3; ++tick) EXPECT_FALSE(w.tick());
  EXPECT_TRUE(w.made().entities.empty());
}

// A target moving at 5 per second along +x, 10 from the tower; the bullet
// speed is 10, so the bullet is aimed 1 s ahead, at (5, 10).
TEST(Towers, TheShotIsLedToWhereTheTargetWillBe) {
  using Sample = physics::PredictedTransformComponent::Sample;
  struct Case {
    const char* name;
    std::vector<Sample> samples;
    float bullet_speed;
    Vec2 aim;
  };
  const Case cases[] = {
      {"moving target", {{99.0, {-5, 10}}, {100.0, {0, 10}}}, 10.0f, {5, 10}},
      {"standing target", {{99.0, {0, 10}}, {100.0, {0, 10}}}, 10.0f, {0, 10}},
      {"no samples", {}, 10.0f, {0, 10}},
      {"samples of one instant", {{100.0, {-5, 10}}, {100.0, {0, 10}}}, 10.0f, {0, 10}},
      {"no bullet speed", {{99.0, {-5, 10}}, {100.0, {0, 10}}}, 0.0f, {0, 10}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TowerWorld w(0.1);
    inventory::RangedWeaponAction a = bow();
    a.bullet_speed = c.bullet_speed;
    w.items.records[kBow] = weapon_record(kBow, inventory::ItemActionKind::rangedweapon, a);
    const ecs::Entity t = w.shooting_tower({0, 0}, kBow, 0.0);
    const ecs::Entity target = w.thing({0, 10});
    w.world.insert(target, physics::PredictedTransformComponent{c.samples});
    w.search(t).target = target;
    ASSERT_TRUE(w.tick());
    const auto attacks = broadcasts_of<protos::RPCPlayerAttack>(w);
    EXPECT_EQ(attacks[0].first, t);
    EXPECT_EQ(attacks[0].second.id, w.id_of(t));
    EXPECT_FLOAT_EQ(attacks[0].second.pre_timeout, 0.0f);
    EXPECT_EQ(attacks[0].second.item_type, kBow);
    ASSERT_EQ(w.made().entities.size(), 1u);
    const ecs::Entity b = w.made().entities[0];
    const float length = c.aim.length();
    const Vec2 direction = c.aim * (1.0f / length);
    const auto* transform = w.world.get<TransformComponent>(b);
    EXPECT_TRUE(near(transform->position.value, direction * 1.0f));
    EXPECT_NEAR(transform->rotation.value, std::atan2(direction.y, direction.x), 1e-5f);
    const Vec2 velocity = w.world.get<physics::PhysicsComponent>(b)->initial_velocity;
    EXPECT_TRUE(std::isfinite(velocity.x) && std::isfinite(velocity.y));
    EXPECT_TRUE(near(velocity, direction * 10.0f, 1e-3f));
    const auto* bullet = w.world.get<bullet::BulletComponent>(b);
    EXPECT_EQ(bullet->ignore_tags, std::vector<tags::Tag>{tags::Tag::IgnoreWhenShootFromPlatform});
    EXPECT_FLOAT_EQ(bullet->critical_chance, 0.2f);
    EXPECT_FLOAT_EQ(bullet->ignore_shield_chance, 0.1f);
    EXPECT_EQ(bullet->tag, damage::DamageKind::range);
    ASSERT_TRUE(bullet->tag_mul.has_value());
    EXPECT_FLOAT_EQ(bullet->tag_mul->at(tags::Tag::Units), 3.0f);
    EXPECT_EQ(bullet->passthrough_tags, std::vector<tags::Tag>{tags::Tag::Buildings});  // the kind's
    EXPECT_EQ(w.world.get<hierarchy::ChildComponent>(b)->parent, t);
  }
}

// Through the entity factory: the tower's arrow is the real prefab, built
// from its settings section (its own speed 12 x multiplier 1 drives the
// body), with the tower's values written over it.
TEST(Towers, AShotMakesTheKindsProjectileThroughTheFactory) {
  TowerWorld w(0.1);
  auto settings = Config::from_json_text(
      R"({"entities": {"arrow": {"speed": {"speed": 12}, "bullet": {"tag": "fire"}, "tags": ["bullets"]}}})");
  ASSERT_TRUE(settings);
  w.world.insert_resource(std::move(settings).value());
  std::apply([&](const auto&... c) { (w.world.register_component<std::remove_cvref_t<decltype(c)>>(), ...); },
             entities::ProjectileBundle{});
  tower::TowerSystem factory_tower{w.items, &entities::create_entity_of_type};
  const ecs::Entity t = w.shooting_tower({0, 0}, kBow, 0.0);
  w.search(t).target = w.thing({0, 10});
  w.maintain();
  factory_tower.run(w.world);
  w.maintain();

  std::vector<ecs::Entity> arrows;
  for (auto [e, type] : ecs::join(w.world.entities(), w.world.read<entities::EntityTypeComponent>())) {
    if (type.kind == entities::EntityType::Arrow) arrows.push_back(e);
  }
  ASSERT_EQ(arrows.size(), 1u);
  const ecs::Entity b = arrows[0];
  EXPECT_NE(w.world.get<id::IdComponent>(b)->id, 0u);
  const auto* transform = w.world.get<TransformComponent>(b);
  EXPECT_TRUE(near(transform->position.value, {0.0f, 1.0f})) << "the weapon's offset ahead of the tower";
  EXPECT_TRUE(transform->position.dirty && transform->position.is_setted);
  EXPECT_TRUE(near(w.world.get<InitialPositionComponent>(b)->position, {0.0f, 1.0f}));
  EXPECT_TRUE(near(w.world.get<physics::PhysicsComponent>(b)->initial_velocity, {0.0f, 12.0f}, 1e-4f));
  const auto* bullet = w.world.get<bullet::BulletComponent>(b);
  EXPECT_FLOAT_EQ(bullet->damage, 5.0f);
  EXPECT_FLOAT_EQ(bullet->distance, 20.0f);
  EXPECT_EQ(bullet->tag, damage::DamageKind::range) << "the weapon's kind over the settings' one";
  EXPECT_TRUE(bullet->allow_redirect);
  EXPECT_EQ(w.world.get<hierarchy::ChildComponent>(b)->parent, t);
  EXPECT_EQ(w.world.get<tags::TagsComponent>(b)->tags, std::vector<tags::Tag>{tags::Tag::Bullets});
}

struct FireWorld : CreatureWorld {
  using CreatureWorld::CreatureWorld;
  firetower::FireTowerSystem system;

  ecs::Entity fire_tower(Vec2 at, double timeout, float rotation_speed, float distance) {
    const ecs::Entity e = thing(at, entities::EntityType::FireWatcherTower);
    environment::FireTowerComponent tower;
    tower.timer = timeout;
    tower.timeout = timeout;
    tower.rotation_speed = rotation_speed;
    tower.distance = distance;
    world.insert(e, tower);
    return e;
  }
  ecs::Entity fire(Vec2 at) {
    const ecs::Entity e = thing(at, entities::EntityType::Fire, false);
    world.insert(e, fire::FireComponent{});
    return e;
  }
  void tick() {
    maintain();
    sent().clear();
    system.run(world);
  }
};

// Fires at 0.5 and 1.2 radians, 5 away; the nozzle turns 1 radian per
// second from 0: the beam (about 11.5 degrees either side) reaches the first
// fire, then the second.
TEST(FireWatchers, TheBeamSweepsOverTheFiresAndPutsThemOutOneAfterTheOther) {
  FireWorld w(0.1);
  const ecs::Entity tower = w.fire_tower({50, 50}, 0.0, 1.0f, 10.0f);
  const ecs::Entity first = w.fire({50 + 5 * std::cos(0.5f), 50 + 5 * std::sin(0.5f)});
  const ecs::Entity second = w.fire({50 + 5 * std::cos(1.2f), 50 + 5 * std::sin(1.2f)});
  const ecs::Entity underfoot = w.fire({50.005f, 50});
  const ecs::Entity far = w.fire({62, 50});
  const std::uint64_t first_id = w.id_of(first);
  int first_out = 0, second_out = 0, starts = 0, stops = 0;
  for (int tick = 1; tick <= 20; ++tick) {
    w.tick();
    starts += static_cast<int>(broadcasts_of<protos::RPCPlayerStartSpraying>(w).size());
    stops += static_cast<int>(broadcasts_of<protos::RPCPlayerStopSpraying>(w).size());
    for (const auto& [to, death] : broadcasts_of<protos::RPCObjectDeath>(w)) {
      EXPECT_EQ(w.id_of(to), death.id);
      if (to == first) first_out = tick;
      if (to == second) second_out = tick;
    }
    w.maintain();
  }
  // Tick 1 searches; from tick 2 on the tower sprays and turns 0.1 a tick.
  EXPECT_GT(first_out, 2);
  EXPECT_GT(second_out, first_out);
  EXPECT_LT(second_out, 20);
  EXPECT_FALSE(w.world.is_alive(first));
  EXPECT_FALSE(w.world.is_alive(second));
  EXPECT_TRUE(w.world.is_alive(underfoot));  // never in the beam
  EXPECT_TRUE(w.world.is_alive(far));        // out of range
  EXPECT_EQ(starts, 19);                     // every tick while fires are in range
  EXPECT_EQ(stops, 0);
  EXPECT_NE(first_id, 0u);
  const auto* t = w.world.get<environment::FireTowerComponent>(tower);
  EXPECT_TRUE(t->has_sprayed);
  EXPECT_TRUE(t->current_angle.dirty);
  EXPECT_NEAR(t->current_angle.value, 1.9f, 1e-4f);
}

TEST(FireWatchers, NoStopNoticeBeforeTheFirstSprayThenOneEveryIdleTick) {
  FireWorld w(0.1);
  const ecs::Entity tower = w.fire_tower({50, 50}, 0.25, 1.0f, 10.0f);
  for (int tick = 1; tick <= 5; ++tick) {
    w.tick();
    EXPECT_TRUE(w.sent().empty()) << tick;
  }
  // A fire appears ahead of the nozzle: found by the next search, sprayed
  // the tick after, then the tower is idle again.
  const ecs::Entity f = w.fire({53, 50});
  std::vector<std::string> notices;
  for (int tick = 1; tick <= 6; ++tick) {
    w.tick();
    std::string n;
    if (!broadcasts_of<protos::RPCPlayerStartSpraying>(w).empty()) n += "start ";
    if (!broadcasts_of<protos::RPCObjectDeath>(w).empty()) n += "out ";
    if (!broadcasts_of<protos::RPCPlayerStopSpraying>(w).empty()) n += "stop";
    notices.push_back(n);
    w.maintain();
  }
  EXPECT_FALSE(w.world.is_alive(f));
  // The idle timer runs out in the first tick: that search finds the fire,
  // the next tick sprays and puts it out, one more spraying tick finds
  // nothing, and from then on the idle tower says so every tick.
  const auto first_spray = std::find(notices.begin(), notices.end(), "start out ");
  ASSERT_NE(first_spray, notices.end());
  for (auto it = notices.begin(); it != first_spray; ++it) EXPECT_EQ(*it, "") << it - notices.begin();
  // The search of the tick after finds nothing: the tower is idle, and says so every tick.
  for (auto it = first_spray + 1; it != notices.end(); ++it) {
    EXPECT_TRUE(*it == "start " || *it == "stop") << *it;
  }
  EXPECT_EQ(notices, (std::vector<std::string>{"", "start out ", "start ", "stop", "stop", "stop"}));
  (void)tower;
}

TEST(Activity, AMoveOfExactlyFiveIsNoMove) {
  CreatureWorld w(0.25);
  activity::ActivitySystem system;
  const ecs::Entity p = w.thing({3, 4});
  w.world.insert(p, activity::ActivityComponent{});
  w.maintain();
  // The first check comes once the one-second countdown has reached 0: the
  // fifth run at quarter-second ticks.
  for (int run = 1; run <= 4; ++run) system.run(w.world);
  EXPECT_DOUBLE_EQ(w.world.get<activity::ActivityComponent>(p)->idle_time, 0.0);
  system.run(w.world);
  EXPECT_DOUBLE_EQ(w.world.get<activity::ActivityComponent>(p)->idle_time, 1.0);  // exactly 5.0 from (0, 0)

  const auto check = [&] {
    for (int run = 1; run <= 5; ++run) system.run(w.world);
  };
  w.move(p, {3, 4.01f});  // now farther than 5.0 from (0, 0)
  check();
  const auto* a = w.world.get<activity::ActivityComponent>(p);
  EXPECT_DOUBLE_EQ(a->idle_time, 0.0);
  EXPECT_EQ(a->last_position, (Vec2{3, 4.01f}));
  w.move(p, {6, 8});  // 4.99 from there: idle again
  check();
  EXPECT_DOUBLE_EQ(w.world.get<activity::ActivityComponent>(p)->idle_time, 1.0);
}

}  // namespace towers_cases
}  // namespace velmoran::modules::ai
