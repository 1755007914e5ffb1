// Driving: the engine model from tables (gas, brakes, gears, the maximum
// speed, friction, steering, grip, snow), the replicated inputs, the ground,
// and the system on vehicles with and without a driver.
#include "modules/transport/systems/transport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <vector>

#include "modules/velocity/vehicle_world.h"

namespace velmoran::modules::transport {
namespace transport_cases {

using testing::VehicleWorld;

constexpr float kPi = std::numbers::pi_v<float>;

// The bundled engine: acceleration 10, side friction 0.1, friction 0.1.
TransportComponent engine() { return TransportComponent{}; }

DriveInput driven(Vec2 velocity, Vec2 move, bool is_driven = true) {
  DriveInput in;
  in.body_velocity = velocity;
  in.max_speed = 10.0f;
  in.driven = is_driven;
  in.move = move;
  in.delta = 0.05f;
  return in;
}

TEST(Drive, GasBrakesGearsAndFriction) {
  struct Case {
    const char* name;
    TransportComponent engine;
    DriveInput in;
    Vec2 linear;
    float angular;
  };
  TransportComponent still = engine();
  still.acceleration = 0.0f;
  TransportComponent frictionless = engine();
  frictionless.friction = 0.0f;
  const Case cases[] = {
      {"gas from a standstill", engine(), driven({}, {0.0f, 1.0f}), {0.0f, 0.5f}, 0.0f},
      {"acceleration 0 never moves", still, driven({}, {0.0f, 1.0f}), {0.0f, 0.0f}, 0.0f},
      {"acceleration 0 only slows", still, driven({0.0f, 4.0f}, {0.0f, 1.0f}), {0.0f, 3.6f}, 0.0f},
      {"full speed holds with gas", engine(), driven({0.0f, 10.0f}, {0.0f, 1.0f}), {0.0f, 10.0f}, 0.0f},
      {"reverse from a standstill", engine(), driven({}, {0.0f, -1.0f}), {0.0f, -0.5f}, 0.0f},
      {"reverse caps at half the maximum", engine(), driven({0.0f, -4.9f}, {0.0f, -1.0f}), {0.0f, -5.0f}, 0.0f},
      {"reverse holds at half the maximum", engine(), driven({0.0f, -5.0f}, {0.0f, -1.0f}), {0.0f, -5.0f}, 0.0f},
      // Twice the acceleration against the motion; the loose grip adds one
      // unit to the turn: -2 * 1 * (1 + 3 / 5).
      {"full brake", engine(), driven({0.0f, 4.0f}, {1.0f, -1.0f}), {0.0f, 3.0f}, -3.2f},
      {"the same gas forward", engine(), driven({0.0f, 4.0f}, {1.0f, 1.0f}), {0.0f, 4.5f}, -0.9f},
      {"no gas: friction", engine(), driven({0.0f, 5.0f}, {}), {0.0f, 4.5f}, 0.0f},
      {"nobody drives: friction and disabled friction", engine(),
       driven({2.0f, 5.0f}, {}, false), {2.0f * 0.6f * (1.0f - 0.5f * 0.27f) * 0.9f, 2.7f}, 0.0f},
      {"no turn at a standstill", engine(), driven({}, {1.0f, 0.0f}), {0.0f, 0.0f}, 0.0f},
      {"turning with the speed", engine(), driven({0.0f, 5.0f}, {1.0f, 0.0f}), {0.0f, 4.5f}, -0.9f},
      {"reversing turns the other way", engine(), driven({0.0f, -5.0f}, {1.0f, 0.0f}), {0.0f, -4.5f}, 0.9f},
      // Grip: 2 * (1 - 0.5 * 0.45) * (1 - 0.1).
      {"grip damps the slide", engine(), driven({2.0f, 5.0f}, {}), {2.0f * 0.775f * 0.9f, 4.5f}, 0.0f},
      {"over the maximum: the maximum-speed friction", frictionless, driven({0.0f, 12.0f}, {}), {0.0f, 10.8f}, 0.0f},
      {"and then exactly the maximum", frictionless, driven({0.0f, 10.8f}, {}), {0.0f, 10.0f}, 0.0f},
      {"and no less", frictionless, driven({0.0f, 10.0f}, {}), {0.0f, 10.0f}, 0.0f},
  };
  for (const Case& c : cases) {
    const DriveOutput out = drive(c.engine, c.in);
    EXPECT_NEAR(out.linear.x, c.linear.x, 1e-5f) << c.name;
    EXPECT_NEAR(out.linear.y, c.linear.y, 1e-5f) << c.name;
    EXPECT_NEAR(out.angular, c.angular, 1e-5f) << c.name;
  }
}

TEST(Drive, TheVehiclesRotationTurnsItsAxes) {
  // Rotated a quarter turn the vehicle faces -x and its side is +y.
  DriveInput in = driven({-4.0f, 2.0f}, {0.0f, 1.0f});
  in.rotation = kPi / 2.0f;
  const DriveOutput out = drive(engine(), in);
  EXPECT_NEAR(out.linear.x, -4.5f, 1e-5f);
  EXPECT_NEAR(out.linear.y, 2.0f * (1.0f - 0.5f * 0.45f) * 0.9f, 1e-5f);
}

TEST(Drive, SnowSlowsTheMaximumAndBlendsTheVelocity) {
  DriveInput in = driven({0.0f, 9.5f}, {0.0f, 1.0f});
  in.on_snow = true;
  in.linear = {1.0f, 1.0f};
  in.angular = 1.0f;
  // The maximum is 9, reached at once; 4 * 0.05 of it blends in.
  DriveOutput out = drive(engine(), in);
  EXPECT_NEAR(out.linear.x, 0.8f, 1e-5f);
  EXPECT_NEAR(out.linear.y, 0.2f * 9.0f + 0.8f, 1e-5f);
  EXPECT_NEAR(out.angular, 0.8f, 1e-5f);

  // A factor times delta above 1 lands on the engine's velocity instead of
  // overshooting it, and stays there tick after tick.
  TransportComponent slippery = engine();
  slippery.snow_friction_coef = 50.0f;
  for (int tick = 0; tick < 5; ++tick) {
    out = drive(slippery, in);
    EXPECT_NEAR(out.linear.x, 0.0f, 1e-5f);
    EXPECT_NEAR(out.linear.y, 9.0f, 1e-5f);
    EXPECT_NEAR(out.angular, 0.0f, 1e-5f);
    in.linear = out.linear;
    in.angular = out.angular;
  }

  // A factor of 0.1 or less does not blend at all.
  TransportComponent grippy = engine();
  grippy.snow_friction_coef = 0.1f;
  in.linear = {1.0f, 1.0f};
  out = drive(grippy, in);
  EXPECT_NEAR(out.linear.y, 9.0f, 1e-5f);
}

TEST(Drive, OnlyChangesAboveATenthAreReplicated) {
  TransportComponent t;
  replicate_inputs(t, {0.05f, 0.5f});
  EXPECT_EQ(t.steering.value, 0.0f);
  EXPECT_FALSE(t.steering.dirty);
  EXPECT_EQ(t.gas.value, 0.5f);
  EXPECT_TRUE(t.gas.dirty);
  t.gas.dirty = false;
  replicate_inputs(t, {-0.2f, 0.45f});
  EXPECT_EQ(t.steering.value, -0.2f);
  EXPECT_TRUE(t.steering.dirty);
  EXPECT_EQ(t.gas.value, 0.5f);
  EXPECT_FALSE(t.gas.dirty);
}

TEST(Drive, TheFirstTileWithPropertiesDecidesWhetherItIsSnow) {
  auto loaded = tiled::load_tiled_map("fixtures/maps/map_csv.tmx");
  ASSERT_TRUE(loaded) << loaded.error();
  tiled::TileMap map = std::move(*loaded);
  map.tile_properties.clear();
  for (const float friction : {0.4f, 0.5f}) {
    map.tile_properties[3] = tiled::TileProperties{.friction = friction};  // second tile of cell (1, 7)
    EXPECT_EQ(on_snow(&map, {0.4f, 2.3f}), friction == 0.4f) << friction;
  }
  EXPECT_FALSE(on_snow(&map, {100.0f, 100.0f}));
  EXPECT_FALSE(on_snow(nullptr, {0.4f, 2.3f}));
}

TEST(Drive, AnUnmannedSliderTurnsTheShortWayToFaceItsMotion) {
  struct Case {
    float angle;
    Vec2 velocity;
    float turn;
  };
  const Case cases[] = {
      {0.0f, {0.0f, 1.0f}, 0.0f},
      {0.0f, {1.0f, 0.0f}, -kPi / 2.0f},
      {0.0f, {-1.0f, 0.0f}, kPi / 2.0f},
      {-3.0f, {0.0f, 1.0f}, 3.0f},
      {6.0f, {-1.0f, 0.1f}, kPi / 2.0f + std::atan2(-0.1f, 1.0f) - (6.0f - 2.0f * kPi)},
  };
  for (const Case& c : cases) {
    EXPECT_NEAR(slide_turn(c.angle, c.velocity), c.turn, 1e-4f) << c.angle << " " << c.velocity.x;
  }
}

class DrivingWorld : public VehicleWorld {
 public:
  TransportSystem system;
  void tick() {
    world.maintain();
    system.run(world);
  }
  physics::VelocityComponent& velocity(ecs::Entity v) { return *world.get_mut<physics::VelocityComponent>(v); }
  float body_angle(ecs::Entity v) { return bodies().body(*world.get<physics::PhysicsComponent>(v)->body)->angle; }
};

TEST(TransportSystem, TheDriversInputDrivesAndReachesTheClients) {
  DrivingWorld w;
  const ecs::Entity car = w.vehicle({0.0f, 0.0f}, {TransportSeatMode::Locked, TransportSeatMode::Free});
  const ecs::Entity driver = w.rider(car, 0);
  const ecs::Entity passenger = w.rider(car, 1);
  w.world.get_mut<character::InputComponent>(driver)->move = {0.0f, 1.0f};
  w.world.get_mut<character::InputComponent>(passenger)->move = {1.0f, -1.0f};
  w.tick();
  EXPECT_NEAR(w.velocity(car).linear.y, 0.5f, 1e-5f);
  const auto& t = *w.world.get<TransportComponent>(car);
  EXPECT_EQ(t.gas.value, 1.0f);
  EXPECT_TRUE(t.gas.dirty);
  EXPECT_EQ(t.steering.value, 0.0f);

  // A driver without input is a driver all the same: no disabled friction.
  w.world.remove<character::InputComponent>(driver);
  w.bodies().set_linear_velocity(*w.world.get<physics::PhysicsComponent>(car)->body, {0.0f, 5.0f});
  w.tick();
  EXPECT_NEAR(w.velocity(car).linear.y, 4.5f, 1e-5f);
}

TEST(TransportSystem, AVehicleWithoutSeatsOrWithAnEmptyDriversSeatIsNotDriven) {
  DrivingWorld w;
  const ecs::Entity seatless = w.vehicle({0.0f, 0.0f}, {});
  const ecs::Entity empty = w.vehicle({10.0f, 0.0f}, {TransportSeatMode::Locked, TransportSeatMode::Free});
  const ecs::Entity passenger = w.rider(empty, 1);
  w.world.get_mut<character::InputComponent>(passenger)->move = {0.0f, 1.0f};
  for (const ecs::Entity v : {seatless, empty}) {
    w.bodies().set_linear_velocity(*w.world.get<physics::PhysicsComponent>(v)->body, {0.0f, 5.0f});
  }
  w.tick();
  for (const ecs::Entity v : {seatless, empty}) EXPECT_NEAR(w.velocity(v).linear.y, 2.7f, 1e-5f);
  EXPECT_FALSE(w.world.get<TransportComponent>(empty)->gas.dirty);
}

TEST(TransportSystem, OnlyAnUnmannedVehicleWithoutAccelerationFacesItsSlide) {
  DrivingWorld w;
  const ecs::Entity unmanned = w.vehicle({0.0f, 0.0f}, {TransportSeatMode::Locked});
  const ecs::Entity manned = w.vehicle({10.0f, 0.0f}, {TransportSeatMode::Locked});
  const ecs::Entity engined = w.vehicle({20.0f, 0.0f}, {TransportSeatMode::Locked});
  const ecs::Entity crawling = w.vehicle({30.0f, 0.0f}, {TransportSeatMode::Locked});
  w.rider(manned, 0);
  for (const ecs::Entity v : {unmanned, manned, crawling}) w.transport_of(v).acceleration = 0.0f;
  for (const ecs::Entity v : {unmanned, manned, engined}) {
    w.bodies().set_linear_velocity(*w.world.get<physics::PhysicsComponent>(v)->body, {3.0f, 0.0f});
  }
  w.bodies().set_linear_velocity(*w.world.get<physics::PhysicsComponent>(crawling)->body, {0.15f, 0.0f});
  w.tick();
  EXPECT_NEAR(w.body_angle(unmanned), -kPi / 2.0f, 1e-4f);
  // Turned about its centre, which for a box is where it stands.
  EXPECT_NEAR(w.bodies().body(*w.world.get<physics::PhysicsComponent>(unmanned)->body)->position.x, 0.0f, 1e-4f);
  for (const ecs::Entity v : {manned, engined, crawling}) EXPECT_FLOAT_EQ(w.body_angle(v), 0.0f);
}

TEST(TransportSystem, WithoutABodyTheVehicleCountsAsStanding) {
  DrivingWorld w;
  const ecs::Entity car = w.vehicle({0.0f, 0.0f}, {TransportSeatMode::Locked});
  w.world.get_mut<physics::PhysicsComponent>(car)->body.reset();
  w.velocity(car).linear = {3.0f, 3.0f};
  w.tick();
  EXPECT_EQ(w.velocity(car).linear, (Vec2{}));
}

}  // namespace transport_cases
}  // namespace velmoran::modules::transport
