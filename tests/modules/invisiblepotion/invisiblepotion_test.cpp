// The invisibility potion in a small world: its health cost, its timer, the
// early end by attacking or building, renewal and removal.
#include "modules/invisiblepotion/systems/invisiblepotionsystem.h"

#include <gtest/gtest.h>

#include <limits>
#include <vector>

namespace velmoran::modules::invisiblepotion {
namespace invisiblepotion_cases {

constexpr double kDelta = 0.05;

struct PotionWorld {
  ecs::World world;
  InvisiblePotionSystem system;

  PotionWorld() {
    world.register_component<InvisiblePotionComponent>();
    world.register_component<health::HealthComponent>();
    world.register_component<damage::DamageReceiverComponent>();
    world.register_component<character::InputComponent>();
    world.register_component<building::BuilderComponent>();
    world.insert_resource(core::gameworld::Time{0.0, 50.0});
    world.insert_resource(core::gameworld::PerfStatistics{});
    world.insert_resource(ecs::EventChannel<InvisiblePotionUseEvent>{});
    tick();  // the use reader starts here
  }

  // A player (input and builder) or, without them, another drinker.
  ecs::Entity drinker(float max_health, bool player = true) {
    const ecs::Entity e = world.create_entity();
    health::HealthComponent health;
    health.health.value = max_health;
    health.max_health.value = max_health;
    world.insert(e, health);
    world.insert(e, damage::DamageReceiverComponent{});
    if (player) {
      world.insert(e, character::InputComponent{});
      world.insert(e, building::BuilderComponent{});
    }
    return e;
  }

  void drink(std::optional<ecs::Entity> e, float timeout, float damage) {
    world.fetch_mut<ecs::EventChannel<InvisiblePotionUseEvent>>().write({e, timeout, damage});
  }

  // One tick: the system's run, then the world's maintenance.
  void tick() {
    auto& time = world.fetch_mut<core::gameworld::Time>();
    time.delta = kDelta;
    time.total += kDelta;
    system.run(world);
    world.maintain();
  }
  // Ticks until `seconds` of game time have passed.
  void ticks_for(double seconds) {
    for (int i = 0; i < static_cast<int>(seconds / kDelta + 0.5); ++i) tick();
  }

  // Ticks until the entity's potion is expired, calling `after_tick` after
  // each tick; returns the number of ticks.
  template <class F = void (*)()>
  int ticks_until_expired(ecs::Entity e, F after_tick = [] {}) {
    int ticks = 0;
    while (potion(e) != nullptr && !potion(e)->expired && ticks < 10000) {
      tick();
      ++ticks;
      after_tick();
    }
    return ticks;
  }

  const InvisiblePotionComponent* potion(ecs::Entity e) const { return world.get<InvisiblePotionComponent>(e); }
  float health(ecs::Entity e) const { return world.get<health::HealthComponent>(e)->health.value; }
  double now() const { return world.fetch<core::gameworld::Time>().total; }
};

TEST(InvisiblePotion, CostsItsShareEverySecondAndEndsAfterItsTime) {
  PotionWorld w;
  const ecs::Entity player = w.drinker(200.0f);
  w.drink(player, 10.0f, 0.01f);
  w.tick();  // the component is inserted at this tick's maintenance
  ASSERT_NE(w.potion(player), nullptr);
  EXPECT_FALSE(w.potion(player)->expired);
  EXPECT_DOUBLE_EQ(w.potion(player)->remaining, 10.0);

  std::vector<float> charges;
  float before = w.health(player);
  const int ticks = w.ticks_until_expired(player, [&] {
    if (w.health(player) == before) return;
    charges.push_back(before - w.health(player));
    before = w.health(player);
    // Paying counts as a hit: no regeneration while invisible.
    EXPECT_DOUBLE_EQ(w.world.get<damage::DamageReceiverComponent>(player)->last_hit_time, w.now());
  });
  EXPECT_NEAR(ticks * kDelta, 10.0, 2 * kDelta);
  EXPECT_GE(charges.size(), 9u);
  EXPECT_LE(charges.size(), 10u);
  for (float charge : charges) EXPECT_FLOAT_EQ(charge, 2.0f);

  // The run after the end removes the component; nothing is charged any more.
  w.tick();
  EXPECT_EQ(w.potion(player), nullptr);
  const float after = w.health(player);
  w.ticks_for(2.0);
  EXPECT_FLOAT_EQ(w.health(player), after);
}

TEST(InvisiblePotion, AttackingOrBuildingEndsItAtOnce) {
  struct Case {
    const char* name;
    bool attack;
    bool build;
  } cases[] = {{"primary action", true, false}, {"building", false, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    PotionWorld w;
    const ecs::Entity player = w.drinker(100.0f);
    w.drink(player, 30.0f, 0.0f);
    w.ticks_for(1.0);
    ASSERT_NE(w.potion(player), nullptr);
    if (c.attack) w.world.get_mut<character::InputComponent>(player)->primary_action = true;
    if (c.build) w.world.get_mut<building::BuilderComponent>(player)->requests.emplace_back();
    w.tick();
    ASSERT_NE(w.potion(player), nullptr);
    EXPECT_TRUE(w.potion(player)->expired);
    EXPECT_DOUBLE_EQ(w.potion(player)->remaining, -1.0);
    w.tick();
    EXPECT_EQ(w.potion(player), nullptr);
  }
}

TEST(InvisiblePotion, TheTimerRunsForDrinkersThatCannotAttackOrBuild) {
  PotionWorld w;
  const ecs::Entity creature = w.drinker(100.0f, false);
  w.drink(creature, 1.0f, 0.1f);
  w.tick();
  EXPECT_NEAR(w.ticks_until_expired(creature) * kDelta, 1.0, 2 * kDelta);
  w.tick();
  EXPECT_EQ(w.potion(creature), nullptr);
  EXPECT_FLOAT_EQ(w.health(creature), 90.0f);  // one charge while it ran
}

TEST(InvisiblePotion, ASecondPotionRenewsTimerAndCost) {
  PotionWorld w;
  const ecs::Entity player = w.drinker(100.0f);
  w.drink(player, 2.0f, 0.05f);
  w.ticks_for(1.5);
  w.drink(player, 5.0f, 0.1f);
  w.tick();
  ASSERT_NE(w.potion(player), nullptr);
  EXPECT_NEAR(w.potion(player)->remaining, 5.0 - kDelta, 1e-9);
  EXPECT_FLOAT_EQ(w.potion(player)->damage, 0.1f);

  // An expired potion waiting for its removal is renewed as well.
  w.world.get_mut<character::InputComponent>(player)->primary_action = true;
  w.tick();
  ASSERT_TRUE(w.potion(player)->expired);
  w.world.get_mut<character::InputComponent>(player)->primary_action = false;
  w.drink(player, 3.0f, 0.1f);
  w.tick();
  w.tick();
  ASSERT_NE(w.potion(player), nullptr);
  EXPECT_FALSE(w.potion(player)->expired);
}

TEST(InvisiblePotion, ANegativeCostHealsUpToTheMaximum) {
  PotionWorld w;
  const ecs::Entity player = w.drinker(100.0f);
  w.world.get_mut<health::HealthComponent>(player)->health.value = 90.0f;
  w.drink(player, 10.0f, -0.04f);
  w.ticks_for(1.0);
  EXPECT_FLOAT_EQ(w.health(player), 94.0f);
  w.ticks_for(3.0);
  EXPECT_FLOAT_EQ(w.health(player), 100.0f);
}

TEST(InvisiblePotion, UsesWithoutALivingDrinkerOrWithoutNumbers) {
  PotionWorld w;
  const ecs::Entity gone = w.drinker(100.0f);
  w.world.delete_entity(gone);
  w.world.maintain();
  w.drink(std::nullopt, 10.0f, 0.1f);
  w.drink(gone, 10.0f, 0.1f);
  const ecs::Entity player = w.drinker(100.0f);
  constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
  w.drink(player, kNaN, kNaN);
  w.tick();
  EXPECT_EQ(w.world.read<InvisiblePotionComponent>().size(), 1u);
  // No time: over at the next run instead of never; no cost: health kept.
  ASSERT_NE(w.potion(player), nullptr);
  w.tick();
  EXPECT_TRUE(w.potion(player)->expired);
  w.ticks_for(1.0);
  EXPECT_EQ(w.potion(player), nullptr);
  EXPECT_FLOAT_EQ(w.health(player), 100.0f);
}

}  // namespace invisiblepotion_cases
}  // namespace velmoran::modules::invisiblepotion
