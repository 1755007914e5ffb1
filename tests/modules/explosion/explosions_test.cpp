// Explosions: when an explosive goes off, who is hit and how hard, and the
// tick in which its blast lands.
#include <gtest/gtest.h>

#include <cmath>

#include "modules/damage/damage_world.h"
#include "modules/explosion/systems/explosions.h"

namespace velmoran::modules::explosion {
namespace {

using damage::testing::DamageWorld;

struct BlastWorld : DamageWorld {
  BlastWorld() {
    prepare<ExplosionSystem>();
    world.insert_resource(spatial::make_game_spatial_hash());
  }
  ecs::Entity placed(ecs::Entity e, Vec2 at) {
    world.insert(e, TransformComponent(at, 0.0f));
    world.fetch_mut<spatial::SpatialHash>().insert(e, at);
    return e;
  }
  ecs::Entity barrel(Vec2 at, float health = 10.0f) {
    const ecs::Entity e = placed(receiver(health), at);
    damage::ExplosionComponent blast;
    blast.damage = 100.0f;
    blast.radius = 10.0f;
    blast.push = 8.0f;
    blast.ignore_shield_chance = 0.25f;
    blast.tag_mul = {{tags::Tag::Buildings, 2.0f}};
    world.insert(e, blast);
    return e;
  }
  // One tick of the step, then the deferred changes of the world's maintenance.
  void tick(ExplosionSystem& step) {
    world.maintain();  // joins see the entities made before the last maintenance
    step.run(world);
    events().clear();
    world.maintain();
  }
};

TEST(Explosions, FalloffByDistance) {
  struct Case {
    const char* name;
    float distance;
    bool hit;
    float share;
  };
  const Case cases[] = {
      {"centre: full", 0.0f, true, 1.0f},
      {"half the radius: 1 - 1/64", 5.0f, true, 1.0f - 1.0f / 64.0f},
      {"just inside", 9.99f, true, 1.0f - std::pow(9.99f / 10.0f, 6.0f)},
      {"exactly at the radius: nothing", 10.0f, false, 0.0f},
      {"beyond", 10.5f, false, 0.0f},
  };
  for (const Case& c : cases) {
    BlastWorld w;
    const ecs::Entity x = w.barrel({100.0f, 100.0f});
    const ecs::Entity y = w.placed(w.receiver(), {100.0f + c.distance, 100.0f});
    w.world.get_mut<health::HealthComponent>(x)->health.value = -1.0f;  // already destroyed
    w.world.maintain();
    ExplosionSystem step;
    step.run(w.world);
    EXPECT_TRUE(w.events().empty()) << c.name << ": the blast waits for the maintenance";
    w.world.maintain();
    if (!c.hit) {
      EXPECT_TRUE(w.events().empty()) << c.name;
      continue;
    }
    ASSERT_EQ(w.events().size(), 1u) << c.name;
    const damage::DamageEvent& hit = w.events()[0];
    EXPECT_EQ(hit.from, x);
    EXPECT_EQ(hit.to, y);
    EXPECT_NEAR(hit.damage, 100.0f * c.share, 1e-3f) << c.name;
    EXPECT_NEAR(hit.push, 8.0f * c.share, 1e-4f) << c.name;
    EXPECT_FLOAT_EQ(hit.power, 0.0f);
    EXPECT_FLOAT_EQ(hit.fire_chance, 0.0f);
    EXPECT_FLOAT_EQ(hit.critical_chance, 0.0f);
    EXPECT_FLOAT_EQ(hit.ignore_shield_chance, 0.25f);
    EXPECT_EQ(hit.item, inventory::kNoItem);
    EXPECT_EQ(hit.second_item, inventory::kNoItem);
    EXPECT_EQ(hit.tag, damage::DamageKind::explosion);
    EXPECT_TRUE(hit.redirectable);
    EXPECT_FALSE(hit.no_mirror);
    EXPECT_TRUE(hit.ignore_relation);
    EXPECT_FALSE(hit.no_credit);
    EXPECT_FALSE(hit.action);
    ASSERT_TRUE(hit.tag_mul);
    EXPECT_EQ(*hit.tag_mul, (tags::TagMultipliers{{tags::Tag::Buildings, 2.0f}}));
  }
}

TEST(Explosions, GoesOffWhenThisTicksHitsReachItsHealth) {
  struct Case {
    const char* name;
    std::vector<float> hits;  // on the barrel of health 10
    bool explodes;
  };
  const Case cases[] = {
      {"below its health", {9.0f}, false},
      {"exactly its health", {10.0f}, true},
      {"two hits adding up", {4.0f, 6.0f}, true},
      {"no hit", {}, false},
      {"hits adding up to 0", {5.0f, -5.0f}, false},
  };
  for (const Case& c : cases) {
    BlastWorld w;
    const ecs::Entity x = w.barrel({100.0f, 100.0f});
    const ecs::Entity near = w.placed(w.receiver(), {103.0f, 100.0f});
    const ecs::Entity other = w.receiver();
    w.hit(other, near, 50.0f);  // a hit on something else does not count
    for (float amount : c.hits) w.hit(other, x, amount);
    ExplosionSystem step;
    w.tick(step);
    EXPECT_EQ(w.events().size(), c.explodes ? 1u : 0u) << c.name;
    const auto& health = w.world.get<health::HealthComponent>(x)->health;
    EXPECT_FLOAT_EQ(health.value, c.explodes ? -1.0f : 10.0f) << c.name;
    EXPECT_EQ(health.dirty, c.explodes) << c.name;
  }
}

TEST(Explosions, NeverHitsItselfAndGoesOffEveryTickWhileBelowZero) {
  BlastWorld w;
  const ecs::Entity x = w.barrel({100.0f, 100.0f});
  w.hit(w.attacker(), x, 10.0f);
  ExplosionSystem step;
  w.tick(step);
  EXPECT_TRUE(w.events().empty());  // alone: nobody else to hit
  const ecs::Entity y = w.placed(w.receiver(), {101.0f, 100.0f});
  w.tick(step);
  ASSERT_EQ(w.events().size(), 1u);
  EXPECT_EQ(w.events()[0].to, y);
}

TEST(Explosions, TwoBarrelsChainOverThreeTicks) {
  BlastWorld w;
  const ecs::Entity first = w.barrel({100.0f, 100.0f});
  const ecs::Entity second = w.barrel({106.0f, 100.0f});  // 1 - 0.6^6 of 100 is far above 10
  const ecs::Entity bystander = w.placed(w.receiver(), {114.0f, 100.0f});  // reached by the second only
  ExplosionSystem step;

  // Tick N: the first barrel is shot and explodes.
  w.hit(w.attacker(), first, 10.0f);
  w.world.maintain();
  step.run(w.world);
  EXPECT_FLOAT_EQ(w.health_of(first), -1.0f);
  EXPECT_FLOAT_EQ(w.health_of(second), 10.0f);
  w.events().clear();
  w.world.delete_entity(first);  // the death chain removes it
  w.world.fetch_mut<spatial::SpatialHash>().remove(first);
  w.world.maintain();

  // Tick N + 1: its blast is in the list and explodes the second barrel.
  ASSERT_EQ(w.events().size(), 1u);
  EXPECT_EQ(w.events()[0].to, second);
  step.run(w.world);
  EXPECT_FLOAT_EQ(w.health_of(second), -1.0f);
  w.events().clear();
  w.world.maintain();

  // Tick N + 2: the second barrel's blast reaches the bystander.
  ASSERT_EQ(w.events().size(), 1u);
  EXPECT_EQ(w.events()[0].from, second);
  EXPECT_EQ(w.events()[0].to, bystander);
}

}  // namespace
}  // namespace velmoran::modules::explosion
