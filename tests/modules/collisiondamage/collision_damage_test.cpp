// Contact damage in a small world with real physics contacts: first-contact
// and periodic hits, who is spared, powered and switched-off hazards, and the
// lists kept from contact events.
#include "modules/collisiondamage/systems/collision_damage.h"

#include <gtest/gtest.h>

#include "modules/collisiondamage/contact_world.h"

namespace velmoran::modules::collisiondamage {
namespace collision_damage_cases {

using damage::DamageKind;
using testing::hits_on;

class Hazards : public testing::ContactWorld {
 public:
  CollisionDamageSystem system;

  Hazards() {
    world.register_component<CollisionDamageComponent>();
    world.register_component<progression::SkillTreeComponent>();
    world.register_component<environment::ElectricalComponent>();
  }

  // Spikes at the origin: `damage` per hit, a period of `timeout` seconds.
  ecs::Entity spikes(float damage = 10.0f, double timeout = 1.0) {
    const ecs::Entity e = pad({0, 0});
    CollisionDamageComponent c;
    c.damage = damage;
    c.timer = c.timeout = timeout;
    c.fire_chance = 0.3f;
    world.insert(e, std::move(c));
    return e;
  }

  CollisionDamageComponent& hazard(ecs::Entity e) { return *world.get_mut<CollisionDamageComponent>(e); }

  // One tick: the physics step leaves its events, then the system runs.
  std::vector<damage::DamageEvent> tick() {
    physics();
    system.run(world);
    return take_hits();
  }
};

TEST(CollisionDamage, FirstContactAtOnceThenPeriodicHitsOnTheHazardsSchedule) {
  Hazards w;
  const ecs::Entity spikes = w.spikes();
  const ecs::Entity player = w.walker({5, 0});
  w.tick();                                      // timer 0.75, nobody there
  w.move(player, {0, 0});
  auto hits = w.tick();                          // timer 0.5: the contact is reported
  ASSERT_EQ(hits.size(), 1u);
  EXPECT_EQ(hits[0].from, spikes);
  EXPECT_EQ(hits[0].damage, 10.0f);
  EXPECT_EQ(hits[0].tag, DamageKind::melee);
  EXPECT_FLOAT_EQ(hits[0].fire_chance, 0.3f);
  EXPECT_TRUE(hits[0].no_mirror);
  EXPECT_EQ(hits[0].item, inventory::kNoItem);
  EXPECT_FALSE(hits[0].tag_mul);
  EXPECT_FALSE(hits[0].action);

  // Off and on again within the period: no second first-contact hit.
  w.move(player, {5, 0});
  EXPECT_TRUE(w.tick().empty());                 // timer 0.25
  w.move(player, {0, 0});
  EXPECT_TRUE(w.tick().empty());                 // timer 0.0, not yet below
  hits = w.tick();                               // timer -0.25: the period's hit
  ASSERT_EQ(hits.size(), 1u);
  EXPECT_EQ(hits[0].tag, DamageKind::collision);
  EXPECT_EQ(hits[0].fire_chance, 0.0f);
  EXPECT_FALSE(hits[0].no_mirror);
  // Reset to 1.0: 0.75, 0.5, 0.25 and 0.0 pass, -0.25 hits.
  for (int i = 0; i < 4; ++i) EXPECT_TRUE(w.tick().empty());
  EXPECT_EQ(w.tick().size(), 1u) << "the next period's hit";
}

TEST(CollisionDamage, WhoIsSpared) {
  struct Case {
    const char* who;
    int first_contact_hits;
    int periodic_hits;
  };
  const Case cases[] = {
      {"stranger", 1, 1},           {"ignore-tagged", 0, 1},       {"nocollisiondamage skill", 0, 0},
      {"hazard's parent", 0, 0},    {"hazard's child", 0, 0},      {"hazard's sibling", 0, 0},
      {"vehicle of the sibling", 0, 0}, {"vehicle of a stranger", 1, 1},
  };
  for (const Case& c : cases) {
    Hazards w;
    const ecs::Entity spikes = w.spikes();
    w.hazard(spikes).ignore_tags = {tags::Tag::Units, tags::Tag::Buildings};
    w.hazard(spikes).timer = 0.4;  // the first periodic pass comes on the second tick
    const ecs::Entity owner = w.entity({50, 50});
    w.child_of(spikes, owner);
    const std::string who = c.who;
    ecs::Entity target;
    if (who == "vehicle of the sibling" || who == "vehicle of a stranger") {
      const ecs::Entity rider = w.entity({50, 50});
      if (who == "vehicle of the sibling") w.child_of(rider, owner);
      target = w.vehicle_carrying({0, 0}, rider);
    } else {
      target = who == "hazard's parent" ? owner : w.walker({0, 0});
      if (who == "hazard's parent") {
        // The owner steps onto its own spikes.
        w.world.get_mut<TransformComponent>(owner)->position.set({0, 0});
        const auto body = w.bodies().insert_body({.position = {0, 0}});
        w.bodies().attach_collider(body, {physics::CollisionShape::circle(0.3f), {}, testing::kGroups, false});
        w.world.fetch_mut<physics::BodyOwnerMap>().owners[body] = {physics::BodyMode::Physics, owner};
      }
      if (who == "ignore-tagged") w.tag(target, {tags::Tag::Units});
      if (who == "nocollisiondamage skill") {
        w.world.insert(target, progression::SkillTreeComponent{.selected_skills = {3, kNoCollisionDamageSkill}});
      }
      if (who == "hazard's child") w.child_of(target, spikes);
      if (who == "hazard's sibling") w.child_of(target, owner);
    }
    const auto first = w.tick();
    const auto periodic = w.tick();
    EXPECT_EQ(hits_on(first, target).size(), std::size_t(c.first_contact_hits)) << c.who;
    EXPECT_EQ(hits_on(periodic, target).size(), std::size_t(c.periodic_hits)) << c.who;
  }
}

TEST(CollisionDamage, PercentDamageCountsTheTargetsMaximumHealth) {
  Hazards w;
  const ecs::Entity spikes = w.spikes(0.0f);
  w.hazard(spikes).percent_damage = 0.1f;
  const ecs::Entity healthy = w.walker({0, 0});
  w.health(healthy, 50.0f, 200.0f);
  const ecs::Entity rock = w.walker({0.2f, 0});
  const auto hits = w.tick();
  ASSERT_EQ(hits_on(hits, healthy).size(), 1u);
  EXPECT_FLOAT_EQ(hits_on(hits, healthy)[0]->damage, 20.0f);
  ASSERT_EQ(hits_on(hits, rock).size(), 1u);
  EXPECT_EQ(hits_on(hits, rock)[0]->damage, 0.0f);
}

TEST(CollisionDamage, EveryHitCarriesCopiesOfTheMultipliersAndAction) {
  Hazards w;
  const ecs::Entity spikes = w.spikes();
  w.hazard(spikes).tag_mul = {{tags::Tag::Buildings, 3.0f}};
  w.hazard(spikes).action = actions::FreeFormChanceAction{0.5f, "buff", nullptr};
  w.hazard(spikes).push = 2.0f;
  w.walker({0, 0});
  const auto hits = w.tick();
  ASSERT_EQ(hits.size(), 1u);
  ASSERT_TRUE(hits[0].tag_mul);
  EXPECT_EQ(hits[0].tag_mul->at(tags::Tag::Buildings), 3.0f);
  ASSERT_TRUE(hits[0].action);
  EXPECT_EQ(hits[0].action->action, "buff");
  EXPECT_EQ(hits[0].push, 2.0f);
}

TEST(CollisionDamage, AnUnpoweredHazardWaitsAndKeepsOnlyLivingNewcomers) {
  Hazards w;
  const ecs::Entity wall = w.spikes();
  environment::ElectricalComponent off;
  off.energized.set(false);
  w.world.insert(wall, off);
  const ecs::Entity player = w.walker({0, 0});
  const ecs::Entity doomed = w.walker({0.2f, 0});
  for (int i = 0; i < 6; ++i) EXPECT_TRUE(w.tick().empty());
  EXPECT_EQ(w.hazard(wall).timer, 1.0) << "the countdown waits while the wall has no power";

  w.world.delete_entity(doomed);
  w.world.maintain();
  w.tick();
  EXPECT_EQ(w.hazard(wall).entered, std::vector<ecs::Entity>{player}) << "the dead left the waiting list";

  w.world.get_mut<environment::ElectricalComponent>(wall)->energized.set(true);
  const auto hits = w.tick();
  ASSERT_EQ(hits.size(), 1u);
  EXPECT_EQ(hits[0].to, player);
  EXPECT_EQ(hits[0].tag, DamageKind::melee);
}

// A charging creature switches its contact damage on and off.
TEST(CollisionDamage, ASwitchedOffHazardWaitsLikeAnUnpoweredOne) {
  Hazards w;
  const ecs::Entity boar = w.spikes();
  w.hazard(boar).enabled = false;
  const ecs::Entity player = w.walker({0, 0});
  for (int i = 0; i < 6; ++i) EXPECT_TRUE(w.tick().empty());
  EXPECT_EQ(w.hazard(boar).timer, 1.0);
  w.hazard(boar).enabled = true;
  const auto hits = w.tick();
  ASSERT_EQ(hits.size(), 1u);
  EXPECT_EQ(hits[0].to, player);
}

// A charging creature hurts only what stands in front of it: the dot product
// of its facing with the direction from the victim to it must lie strictly
// inside the sector; the default sector admits every side.
TEST(CollisionDamage, AFrontalSectorSparesWhatTouchesFromTheSideOrBehind) {
  struct Case {
    const char* what;
    Vec2 at;
    float rotation;
    float low, high;
    bool hit;
  };
  const Case cases[] = {
      {"ahead, frontal", {0.6f, 0.0f}, 0.0f, -2.0f, -0.5f, true},
      {"beside, frontal", {0.0f, 0.6f}, 0.0f, -2.0f, -0.5f, false},
      {"behind, frontal", {-0.6f, 0.0f}, 0.0f, -2.0f, -0.5f, false},
      {"ahead once turned", {0.0f, 0.6f}, 1.5707964f, -2.0f, -0.5f, true},
      {"50 degrees off the facing", {0.3857f, 0.4596f}, 0.0f, -2.0f, -0.5f, true},
      {"70 degrees off the facing", {0.2052f, 0.5638f}, 0.0f, -2.0f, -0.5f, false},
      {"behind, default sector", {-0.6f, 0.0f}, 0.0f, -2.0f, 2.0f, true},
      {"beside, default sector", {0.0f, -0.6f}, 0.0f, -2.0f, 2.0f, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Hazards w;
    const ecs::Entity buffalo = w.spikes();
    w.world.get_mut<TransformComponent>(buffalo)->rotation.set(c.rotation);
    w.hazard(buffalo).sector_low = c.low;
    w.hazard(buffalo).sector_high = c.high;
    const ecs::Entity victim = w.walker(c.at);
    std::size_t on_victim = 0;
    for (int i = 0; i < 6; ++i) on_victim += hits_on(w.tick(), victim).size();
    EXPECT_EQ(on_victim > 0, c.hit);
  }
}

TEST(CollisionDamage, ContactListsFollowTheEvents) {
  Hazards w;
  const ecs::Entity spikes = w.spikes(10.0f, 0.1);
  w.hazard(spikes).timer = 1.0;
  // Two colliders of one body touch the spikes: listed twice.
  const ecs::Entity twice = w.walker({0, 0}, 2);
  auto hits = w.tick();
  EXPECT_EQ(hits_on(hits, twice).size(), 1u) << "one first-contact hit";
  for (int i = 0; i < 6 && hits_on(hits, twice).size() < 2; ++i) hits = w.tick();
  EXPECT_EQ(hits_on(hits, twice).size(), 2u) << "two periodic hits";

  // Moved 10 units away without any stop event: no longer touching.
  w.world.get_mut<TransformComponent>(twice)->position.set({10, 0});
  w.physics();
  w.system.run(w.world);
  EXPECT_TRUE(w.hazard(spikes).touching.empty());

  // Physics switched off: everything is forgotten.
  const ecs::Entity other = w.walker({0.1f, 0.1f});
  w.tick();
  physics::PhysicsComponent switched_off;
  switched_off.enabled = false;
  w.world.insert(spikes, switched_off);
  w.physics();
  w.system.run(w.world);
  EXPECT_TRUE(w.hazard(spikes).touching.empty());
  EXPECT_TRUE(w.hazard(spikes).entered.empty());
  (void)other;
}

}  // namespace collision_damage_cases
}  // namespace velmoran::modules::collisiondamage
