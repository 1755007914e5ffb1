// The rope step: the replicated target follows the character's state, and an
// attached rope pulls its two ends together by their masses.
#include "modules/character/systems/grappling_system.h"

#include <gtest/gtest.h>

#include "modules/damage/damage_world.h"

namespace velmoran::modules::character {
namespace {

constexpr float kRadius = 0.5f;  // both ends: the gap is the distance minus 1

struct Rope {
  float min = 2.0f;
  float max = 10.0f;
  float strength = 4.0f;
  float max_speed = 100.0f;
};

NormalState grappling(std::uint8_t phase) {
  NormalState state;
  state.action = NormalAction::Grappling;
  state.phase = phase;
  return state;
}

struct RopeWorld : damage::testing::DamageWorld {
  ecs::Entity grappler, target;
  RopeWorld(float target_x, Rope rope = {}, float grappler_mass = 1.0f, float target_mass = 1.0f) {
    prepare<GrapplingSystem>();
    grappler = attacker();
    place(grappler, {0.0f, 0.0f}, 0.0f, grappler_mass, kRadius);
    world.insert(grappler, CharacterComponent{.state = grappling(phase::kGrappleAttached)});
    world.insert(grappler, physics::VelocityComponent{});
    target = attacker();
    place(target, {target_x, 0.0f}, 0.0f, target_mass, kRadius);
    world.insert(target, physics::VelocityComponent{});
    GrapplingComponent component;
    component.target.set(id_of(target));
    component.min_distance = rope.min;
    component.distance = rope.max;
    component.power = rope.strength;
    component.max_acceleration = rope.max_speed;
    world.insert(grappler, std::move(component));
  }
  // Joins see the entities made since the last maintenance only after the next.
  void pull() {
    world.maintain();
    GrapplingSystem().run(world);
  }
  std::uint64_t id_of(ecs::Entity e) const { return *world.fetch<id::EntityTable>().id_of(e); }
  Vec2 push_of(ecs::Entity e) const { return world.get<physics::VelocityComponent>(e)->impulse; }
  const GrapplingComponent& rope() const { return *world.get<GrapplingComponent>(grappler); }
};

TEST(GrapplingPull, RopeLengths) {
  struct Case {
    const char* name;
    float target_x;
    Rope rope;
    float pull;  // along +x on the grappler; the target gets the opposite (equal masses)
  };
  const Case cases[] = {
      {"closer than the minimum", 2.5f, {}, 0.0f},
      {"exactly at the minimum", 3.0f, {}, 0.0f},
      {"half way: a quarter of the strength", 7.0f, {}, 0.5f},
      {"at the maximum: full strength", 11.0f, {}, 2.0f},
      {"beyond: keeps growing with the square", 15.0f, {}, 4.5f},
      {"beyond, held to the maximum speed", 15.0f, {.max_speed = 3.0f}, 1.5f},
      {"maximum equal to the minimum: full strength, no division by zero", 7.0f, {.max = 2.0f}, 2.0f},
      {"maximum below the minimum: full strength", 7.0f, {.max = 1.0f}, 2.0f},
  };
  for (const Case& c : cases) {
    RopeWorld w(c.target_x, c.rope);
    w.pull();
    EXPECT_NEAR(w.push_of(w.grappler).x, c.pull, 1e-4) << c.name;
    EXPECT_NEAR(w.push_of(w.target).x, -c.pull, 1e-4) << c.name;
    EXPECT_EQ(w.push_of(w.grappler).y, 0.0f) << c.name;
    EXPECT_EQ(w.rope().target.value, w.id_of(w.target)) << c.name;
  }
}

TEST(GrapplingPull, TheLighterEndMovesMore) {
  struct Case {
    const char* name;
    float grappler_mass, target_mass;
    float grappler_pull, target_pull;
  };
  // Full strength 4 at the maximum length; the grappler's share is the target's mass over both.
  const Case cases[] = {
      {"light grappler, heavy target", 1.0f, 99.0f, 3.96f, -0.04f},
      {"heavy grappler, light target", 99.0f, 1.0f, 0.04f, -3.96f},
      {"two immovable ends share by the smallest mass", 0.0f, 0.0f, 0.0f, -4.0f},
  };
  for (const Case& c : cases) {
    RopeWorld w(11.0f, {}, c.grappler_mass, c.target_mass);
    w.pull();
    EXPECT_NEAR(w.push_of(w.grappler).x, c.grappler_pull, 1e-4) << c.name;
    EXPECT_NEAR(w.push_of(w.target).x, c.target_pull, 1e-4) << c.name;
  }
}

TEST(GrapplingPull, EndWithoutBodyWeighsATenthAndHasNoRadius) {
  RopeWorld w(10.5f);  // gap 10.5 - 0.5 = 10 once the target has no body
  w.world.remove<physics::PhysicsComponent>(w.target);
  w.pull();
  // t = 1, k = 0.1 / 1.1.
  EXPECT_NEAR(w.push_of(w.grappler).x, 4.0f * 0.1f / 1.1f, 1e-4);
  EXPECT_NEAR(w.push_of(w.target).x, -4.0f * 1.0f / 1.1f, 1e-4);
}

TEST(GrapplingPull, TargetFollowsTheState) {
  struct Case {
    const char* name;
    CharacterState state;
    bool target_gone;
    bool kept;
  };
  const Case cases[] = {
      {"attached, target there", grappling(phase::kGrappleAttached), false, true},
      {"attached, target vanished", grappling(phase::kGrappleAttached), true, false},
      {"hook in flight keeps whatever it holds", grappling(phase::kGrappleFlying), true, true},
      {"recovering", grappling(phase::kGrapplePost), false, false},
      {"standing", NormalState{}, false, false},
      {"seated, not grappling", TransportState{}, false, false},
  };
  for (const Case& c : cases) {
    RopeWorld w(11.0f);
    w.world.get_mut<CharacterComponent>(w.grappler)->state = c.state;
    auto& rope = *w.world.get_mut<GrapplingComponent>(w.grappler);
    rope.target.dirty = false;
    if (c.target_gone) w.world.fetch_mut<id::EntityTable>().id_to_entity.erase(w.id_of(w.target));
    const auto id = rope.target.value;
    w.pull();
    const auto& after = w.rope().target;
    EXPECT_EQ(after.value, c.kept ? id : std::nullopt) << c.name;
    EXPECT_EQ(after.dirty, !c.kept) << c.name;
    // Only an attached rope with its target pulls.
    const bool pulls = c.kept && std::holds_alternative<NormalState>(c.state) &&
                       std::get<NormalState>(c.state).phase == phase::kGrappleAttached;
    EXPECT_EQ(w.push_of(w.grappler).x != 0.0f, pulls) << c.name;
  }
}

TEST(GrapplingPull, SeatedGrapplerPullsTheVehicle) {
  RopeWorld w(11.0f);
  const ecs::Entity car = w.attacker();
  w.place(car, {0.0f, 0.0f}, 0.0f, 3.0f, kRadius);
  w.world.insert(car, physics::VelocityComponent{});
  const ecs::Entity seat = w.attacker();
  w.world.register_component<hierarchy::ChildComponent>();
  w.world.insert(seat, hierarchy::ChildComponent{car, {}});
  w.world.get_mut<CharacterComponent>(w.grappler)->state =
      TransportState{.action = TransportAction::TransportGrappling, .seat = seat, .phase = phase::kGrappleAttached};
  w.pull();
  // Car (3) and target (1): the car takes a quarter of the full pull.
  EXPECT_NEAR(w.push_of(car).x, 1.0f, 1e-4);
  EXPECT_NEAR(w.push_of(w.target).x, -3.0f, 1e-4);
  EXPECT_EQ(w.push_of(w.grappler).x, 0.0f);
}

}  // namespace
}  // namespace velmoran::modules::character
