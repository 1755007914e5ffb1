// The redirect filter: a deflecting hit on a projectile in flight turns it to
// the attacker's facing at its old speed and makes it the attacker's shot.
#include "modules/bullet/systems/bullet_redirect.h"

#include <gtest/gtest.h>

#include <functional>
#include <numbers>

#include "modules/damage/damage_world.h"

namespace velmoran::modules::bullet {
namespace {

constexpr float kUp = std::numbers::pi_v<float> / 2.0f;
constexpr Vec2 kAttackerAt{3.0f, 4.0f};
constexpr Vec2 kFiredFrom{-7.0f, 1.0f};

struct RedirectWorld : damage::testing::DamageWorld {
  ecs::Entity shooter, hitter, arrow;
  RedirectWorld(float speed) {
    prepare<BulletRedirectSystem>();
    shooter = attacker_entity();
    hitter = attacker_entity();
    place(hitter, kAttackerAt, kUp);
    world.insert(hitter, stamina::StaminaComponent{});
    arrow = receiver();
    place(arrow, {0.0f, 0.0f}, 0.0f, 1.0f, 0.2f);
    world.fetch_mut<physics::PhysicsWorld>().set_linear_velocity(body(), {speed, 0.0f});
    BulletComponent bullet;
    bullet.allow_redirect = true;
    world.insert(arrow, std::move(bullet));
    world.insert(arrow, hierarchy::ChildComponent{shooter, {}});
    world.insert(arrow, InitialPositionComponent{kFiredFrom});
  }
  ecs::Entity attacker_entity() { return DamageWorld::attacker(); }
  physics::BodyHandle body() const { return *world.get<physics::PhysicsComponent>(arrow)->body; }
  BulletComponent& bullet() { return *world.get_mut<BulletComponent>(arrow); }
  ecs::Entity parent() const { return world.get<hierarchy::ChildComponent>(arrow)->parent; }
  Vec2 start() const { return world.get<InitialPositionComponent>(arrow)->position; }
};

TEST(BulletRedirect, DeflectingHitTurnsTheProjectileAndMakesItTheAttackers) {
  struct Case {
    const char* name;
    float speed;
    std::function<void(RedirectWorld&, damage::DamageEvent&)> setup;
    bool redirected;
  };
  const Case cases[] = {
      {"sword hit on a flying arrow", 5.0f, [](RedirectWorld&, damage::DamageEvent&) {}, true},
      {"arrow at rest turns but stays at rest", 0.0f, [](RedirectWorld&, damage::DamageEvent&) {}, true},
      {"hit that cannot deflect", 5.0f, [](RedirectWorld&, damage::DamageEvent& hit) { hit.redirectable = false; },
       false},
      {"boomerang", 5.0f,
       [](RedirectWorld& w, damage::DamageEvent&) { w.bullet().movement_mode = MovementMode::Boomerang; }, false},
      {"not deflectable", 5.0f, [](RedirectWorld& w, damage::DamageEvent&) { w.bullet().allow_redirect = false; },
       false},
      {"attacker out of breath", 5.0f,
       [](RedirectWorld& w, damage::DamageEvent&) {
         w.world.get_mut<stamina::StaminaComponent>(w.hitter)->low_mode = true;
       },
       false},
      {"attacker without a position", 5.0f,
       [](RedirectWorld& w, damage::DamageEvent&) { w.world.remove<TransformComponent>(w.hitter); }, false},
      {"target that is no projectile", 5.0f,
       [](RedirectWorld& w, damage::DamageEvent&) { w.world.remove<BulletComponent>(w.arrow); }, false},
  };
  for (const Case& c : cases) {
    RedirectWorld w(c.speed);
    damage::DamageEvent& hit = w.hit(w.hitter, w.arrow, 7.0f);
    hit.redirectable = true;
    c.setup(w, hit);
    BulletRedirectSystem().run(w.world);

    const physics::BodyState body = w.body_of(w.arrow);
    ASSERT_EQ(w.events().size(), 1u) << c.name;
    EXPECT_EQ(w.events()[0].damage, 7.0f) << c.name << ": the hit itself is left alone";
    EXPECT_NEAR(body.position.x, 0.0f, 1e-5) << c.name << ": the centre of mass stays";
    EXPECT_NEAR(body.position.y, 0.0f, 1e-5) << c.name;
    if (c.redirected) {
      EXPECT_NEAR(body.angle, kUp, 1e-5) << c.name;
      EXPECT_NEAR(body.linear_velocity.x, 0.0f, 1e-5) << c.name;
      EXPECT_NEAR(body.linear_velocity.y, c.speed, 1e-5) << c.name;
      EXPECT_EQ(w.parent(), w.hitter) << c.name;
      EXPECT_EQ(w.world.get<hierarchy::ChildComponent>(w.arrow)->parent_id.value,
                w.world.get<id::IdComponent>(w.hitter)->id)
          << c.name;
      EXPECT_EQ(w.start(), kAttackerAt) << c.name;
    } else {
      EXPECT_NEAR(body.angle, 0.0f, 1e-6) << c.name;
      EXPECT_NEAR(body.linear_velocity.x, c.speed, 1e-6) << c.name;
      EXPECT_EQ(w.parent(), w.shooter) << c.name;
      EXPECT_EQ(w.start(), kFiredFrom) << c.name;
    }
    if (w.world.has<BulletComponent>(w.arrow)) {
      EXPECT_EQ(w.bullet().allow_redirect, c.name != std::string_view("not deflectable")) << c.name;
    }
  }
}

// A thrown projectile flies by its wanted velocity, which the velocity step
// hands to the body every tick: it turns with the body, or the projectile
// would be steered back the next tick.
TEST(BulletRedirect, ThrownProjectileKeepsFlyingTheNewWay) {
  RedirectWorld w(4.0f);
  w.world.insert(w.arrow, physics::VelocityComponent{.linear = {4.0f, 0.0f}});
  w.hit(w.hitter, w.arrow).redirectable = true;
  BulletRedirectSystem().run(w.world);
  const Vec2 wanted = w.world.get<physics::VelocityComponent>(w.arrow)->linear;
  EXPECT_NEAR(wanted.x, 0.0f, 1e-5);
  EXPECT_NEAR(wanted.y, 4.0f, 1e-5);
}

// The flag stays: a second hit in the same run bats the projectile again.
TEST(BulletRedirect, SecondHitOfTheTickBatsItAgain) {
  RedirectWorld w(5.0f);
  const ecs::Entity second = w.attacker_entity();
  w.place(second, {-2.0f, 0.0f}, std::numbers::pi_v<float>);
  w.hit(w.hitter, w.arrow).redirectable = true;
  w.hit(second, w.arrow).redirectable = true;
  BulletRedirectSystem().run(w.world);
  const physics::BodyState body = w.body_of(w.arrow);
  EXPECT_NEAR(body.linear_velocity.x, -5.0f, 1e-4);
  EXPECT_NEAR(body.linear_velocity.y, 0.0f, 1e-4);
  EXPECT_EQ(w.parent(), second);
  EXPECT_EQ(w.start(), (Vec2{-2.0f, 0.0f}));
}

}  // namespace
}  // namespace velmoran::modules::bullet
