// Boost pads and travolators: the push from rest and the speed limit, the
// direction of each kind, power, the pad's mass, the contact list and the
// speed setting.
#include "modules/boostpad/systems/boostpad.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <numbers>
#include <vector>

#include "modules/devices/device_world.h"
#include "modules/environment/settings.h"
#include "support/entity_settings.h"

namespace velmoran::modules::boostpad {
namespace boostpad_cases {

using environment::BoostPadComponent;
using environment::ElectricalComponent;
using physics::VelocityComponent;

class Pads : public testing::DeviceWorld {
 public:
  BoostPadSystem system;

  Pads() { ecs::ensure_access<BoostPadSystem>(world); }

  // A pad at `at` with a sensor of half side 1; no body of its own.
  ecs::Entity pad(Vec2 at, float speed, float angle = 0.0f, float rotation = 0.0f) {
    const ecs::Entity e = entity(at, rotation);
    sensor_area(e, at, 1.0f);
    world.insert(e, BoostPadComponent{{}, speed, angle});
    return e;
  }

  ecs::Entity rider(Vec2 at, Vec2 velocity = {}) {
    const ecs::Entity e = walker(at);
    world.insert(e, VelocityComponent{velocity, {}, 0.0f});
    return e;
  }

  Vec2 velocity(ecs::Entity e) { return world.get<VelocityComponent>(e)->linear; }
  const std::vector<ecs::Entity>& contacts(ecs::Entity pad) { return world.get<BoostPadComponent>(pad)->contacts; }

  void tick() {
    physics();
    system.run(world);
  }
};

TEST(BoostPad, FromRestToTheSpeedAndAFastEntityIsSlowedToIt) {
  Pads w;
  const ecs::Entity pad = w.pad({0, 0}, 5.0f);
  const ecs::Entity idle = w.rider({0, 0.4f});
  const ecs::Entity fast = w.rider({0, -0.4f}, {0.0f, 10.0f});
  w.tick();
  EXPECT_FLOAT_EQ(w.velocity(idle).x, 5.0f);
  EXPECT_FLOAT_EQ(w.velocity(idle).y, 0.0f);
  // (5, 10) cut to length 5, its direction kept.
  const float n = std::sqrt(125.0f);
  EXPECT_FLOAT_EQ(w.velocity(fast).x, 5.0f * 5.0f / n);
  EXPECT_FLOAT_EQ(w.velocity(fast).y, 5.0f * 10.0f / n);
  // The push goes on each tick and the limit holds it at the speed.
  w.tick();
  EXPECT_FLOAT_EQ(w.velocity(idle).length(), 5.0f);
  EXPECT_EQ(w.contacts(pad).size(), 2u);
}

TEST(BoostPad, EachKindPushesAlongItsRotationTurnedByItsAngle) {
  constexpr float kHalfPi = 1.5707964f;
  struct Case {
    const char* kind;
    float angle;
    float rotation;
    Vec2 expected;
  };
  const Case cases[] = {
      {"boost pad", 0.0f, 0.0f, {1, 0}},
      {"boost pad turned", 0.0f, std::numbers::pi_v<float>, {-1, 0}},
      {"travolator up", kHalfPi, 0.0f, {0, 1}},
      {"travolator down", -kHalfPi, 0.0f, {0, -1}},
      {"travolator left", 3.1415927f, 0.0f, {-1, 0}},
      {"travolator right", 0.0f, 0.0f, {1, 0}},
      {"travolator right placed at a quarter turn", 0.0f, kHalfPi, {0, 1}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.kind);
    Pads w;
    w.pad({0, 0}, 2.0f, c.angle, c.rotation);
    const ecs::Entity rider = w.rider({0, 0});
    w.tick();
    EXPECT_NEAR(w.velocity(rider).x, 2.0f * c.expected.x, 1e-5f);
    EXPECT_NEAR(w.velocity(rider).y, 2.0f * c.expected.y, 1e-5f);
  }
}

TEST(BoostPad, WiredPadPushesOnlyWhilePoweredButKeepsItsContacts) {
  struct Case {
    const char* state;
    bool enabled, energized, overload;
    bool pushes;
  };
  const Case cases[] = {
      {"powered", true, true, false, true},
      {"switched off", false, true, false, false},
      {"overloaded", true, true, true, false},
      {"not energized", true, false, false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.state);
    Pads w;
    const ecs::Entity pad = w.pad({0, 0}, 4.0f);
    ElectricalComponent electrical;
    electrical.enabled.set(c.enabled);
    electrical.energized.set(c.energized);
    electrical.overload.set(c.overload);
    w.world.insert(pad, electrical);
    const ecs::Entity rider = w.rider({0, 0});
    w.tick();
    EXPECT_EQ(w.contacts(pad), std::vector<ecs::Entity>{rider});
    EXPECT_FLOAT_EQ(w.velocity(rider).x, c.pushes ? 4.0f : 0.0f);
  }
}

// The speed is divided by the squared mass of the pad's own dynamic body; a
// static body, a massless one or a mass that gives no usable number divides
// by 1, never leaving an infinite push.
TEST(BoostPad, MassDivisor) {
  const auto body = [](physics::BodyStatus status, float mass) {
    physics::BodyState state;
    state.status = status;
    state.mass = mass;
    return state;
  };
  const float inf = std::numeric_limits<float>::infinity();
  const float nan = std::numeric_limits<float>::quiet_NaN();
  struct Case {
    const char* pad;
    std::optional<physics::BodyState> state;
    float expected;
  };
  const Case cases[] = {
      {"no body", std::nullopt, 1.0f},
      {"dynamic, mass 2", body(physics::BodyStatus::Dynamic, 2.0f), 4.0f},
      {"dynamic, mass 0.5", body(physics::BodyStatus::Dynamic, 0.5f), 0.25f},
      {"static, mass 2", body(physics::BodyStatus::Static, 2.0f), 1.0f},
      {"mass 0", body(physics::BodyStatus::Dynamic, 0.0f), 1.0f},
      {"negative mass", body(physics::BodyStatus::Dynamic, -3.0f), 1.0f},
      {"mass too small to square", body(physics::BodyStatus::Dynamic, 1e-30f), 1.0f},
      {"mass too large to square", body(physics::BodyStatus::Dynamic, 1e30f), 1.0f},
      {"infinite mass", body(physics::BodyStatus::Dynamic, inf), 1.0f},
      {"mass no number", body(physics::BodyStatus::Dynamic, nan), 1.0f},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.pad);
    const float m = push_divisor(c.state ? &*c.state : nullptr, 5.0f);
    EXPECT_FLOAT_EQ(m, c.expected);
    EXPECT_TRUE(std::isfinite(5.0f / m));
  }
  // A tiny but squarable mass whose division would overflow 32 bits.
  const auto tiny = body(physics::BodyStatus::Dynamic, 1e-19f);
  EXPECT_FLOAT_EQ(push_divisor(&tiny, 5.0f), 1.0f);

  // In the world: a dynamic pad of mass 2 pushes with a quarter of its speed.
  Pads w;
  const ecs::Entity pad = w.walker({0, 0}, 2.0f);
  w.world.insert(pad, BoostPadComponent{{}, 8.0f, 0.0f});
  w.sensor_area(pad, {0, 0}, 1.0f);
  const ecs::Entity rider = w.rider({0, 0.5f});
  w.tick();
  EXPECT_FLOAT_EQ(w.velocity(rider).x, 2.0f);
}

// A powered pad whose speed is 0 (no setting) or below neither pushes its
// riders nor clamps their speed: they keep moving as they did, tick after
// tick, while a pad with a speed still pushes them.
TEST(BoostPad, APoweredPadWithoutAPositiveSpeedPushesAndClampsNothing) {
  struct Case {
    const char* pad;
    float speed;
    bool wired;
  };
  const Case cases[] = {
      {"speed 0, unwired", 0.0f, false},
      {"speed 0, powered", 0.0f, true},
      {"negative speed, powered", -3.0f, true},
      {"negative zero", -0.0f, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.pad);
    Pads w;
    const ecs::Entity pad = w.pad({0, 0}, c.speed);
    if (c.wired) {
      ElectricalComponent electrical;
      electrical.energized.set(true);
      w.world.insert(pad, electrical);
    }
    const ecs::Entity rider = w.rider({0, 0}, {2.0f, 1.0f});
    const ecs::Entity still = w.rider({0, 0.3f});
    for (int i = 0; i < 3; ++i) {
      w.tick();
      EXPECT_FLOAT_EQ(w.velocity(rider).x, 2.0f) << "tick " << i;
      EXPECT_FLOAT_EQ(w.velocity(rider).y, 1.0f) << "tick " << i;
      EXPECT_FLOAT_EQ(w.velocity(still).length(), 0.0f) << "tick " << i;
    }
    EXPECT_EQ(w.contacts(pad).size(), 2u) << "the riders are still on the pad";
  }
}

// Contacts leave on the end of the overlap, at 3.0 units from the pad, or
// when they die; a contact without a wanted velocity stays but is not pushed.
TEST(BoostPad, ContactList) {
  Pads w;
  const ecs::Entity pad = w.entity({0, 0});
  w.sensor_area(pad, {0, 0}, 4.0f);
  w.world.insert(pad, BoostPadComponent{{}, 1.0f, 0.0f});
  const ecs::Entity crate = w.walker({0, 2});  // no VelocityComponent
  const ecs::Entity near = w.rider({1, 0});
  const ecs::Entity far = w.rider({-1, 0});
  const ecs::Entity gone = w.rider({0, -1});
  w.tick();
  EXPECT_EQ(w.contacts(pad).size(), 4u);

  w.move(far, {-3.5f, 0});  // overlapping, but 3.5 from the centre
  w.move(near, {20, 0});    // off the pad
  w.world.delete_entity(gone);
  w.tick();
  EXPECT_EQ(w.contacts(pad), std::vector<ecs::Entity>{crate});
  EXPECT_FLOAT_EQ(w.velocity(far).x, 1.0f) << "pushed once, in the first tick";
}

TEST(BoostPadSettings, SpeedMustBeAFinite32BitNumber) {
  struct Case {
    const char* section;
    float expected;
  };
  const Case cases[] = {
      {R"({})", 0.0f},
      {R"({"boostpad": {"speed": 2.5}})", 2.5f},
      {R"({"boostpad": {"speed": "7"}})", 7.0f},
      {R"({"boostpad": {"speed": "nan"}})", 0.0f},
      {R"({"boostpad": {"speed": "inf"}})", 0.0f},
      {R"({"boostpad": {"speed": 1e39}})", 0.0f},
      {R"({"boostpad": {"speed": -1e39}})", 0.0f},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.section);
    const auto pad = testing::read_section(environment::read_boostpad_component, "travolatorup", c.section,
                                           BoostPadComponent{{}, 0.0f, 1.5707964f});
    EXPECT_EQ(pad.speed, c.expected);
    EXPECT_EQ(pad.angle, 1.5707964f);
  }
}

}  // namespace boostpad_cases
}  // namespace velmoran::modules::boostpad
