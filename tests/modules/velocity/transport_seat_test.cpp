// Vehicle seats: riders follow their seats and face the seat's way unless it
// is free, a seat whose rider vanished is free again, a rider whose vehicle
// vanished lands on foot hurt, and the sleigh is pushed by riders getting in.
#include "modules/transport/systems/transport_seat.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <utility>
#include <variant>
#include <vector>

#include "modules/id/components.h"
#include "modules/network/components.h"
#include "modules/network/protos/rpc.msg.h"
#include "modules/transport/systems/transport_mount_push.h"
#include "modules/velocity/vehicle_world.h"

namespace velmoran::modules::transport {
namespace transport_seat_cases {

using testing::VehicleWorld;

// Half the maximum is taken off, then the result is kept between a tenth of the maximum and the
// maximum. With a maximum of 100, 55 - 50 = 5 is raised to 10, and 200 - 50 = 150 is cut to 100.
TEST(TransportSeat, ARiderLosesHalfItsMaximumHealthButKeepsATenth) {
  struct Case {
    float health;
    float expected;
  };
  const Case cases[] = {{30.0f, 10.0f}, {100.0f, 50.0f}, {80.0f, 30.0f}, {55.0f, 10.0f}, {200.0f, 100.0f}};
  for (const Case& c : cases) EXPECT_FLOAT_EQ(health_after_losing_vehicle(c.health, 100.0f), c.expected) << c.health;
}

TEST(TransportSeat, ARiderOfAVanishedVehicleStandsOnFootTheTickAfter) {
  // 30 ends at the lower limit and 100 loses the full half, so both branches of the health rule go
  // through the system.
  for (const float health : {30.0f, 100.0f}) {
    VehicleWorld w;
    const ecs::Entity car = w.vehicle({0.0f, 0.0f}, {TransportSeatMode::Locked, TransportSeatMode::Free});
    const ecs::Entity driver = w.rider(car, 0, health);
    const ecs::Entity passenger = w.rider(car, 1, health);
    w.world.maintain();
    TransportSeatSystem system;

    // Deleted during a tick, the seats live on until the maintenance: nothing yet.
    w.world.delete_entity(car);
    // The seats are deleted along with the vehicle by hand. They can still be looked up through
    // the car because its deletion has not taken effect yet.
    w.world.delete_entity(w.seat(car, 0));
    w.world.delete_entity(w.seat(car, 1));
    system.run(w.world);
    EXPECT_TRUE(std::holds_alternative<character::TransportState>(w.world.get<character::CharacterComponent>(driver)->state));

    // The first maintenance makes the deletions real, the run then puts the riders on foot, and
    // the second maintenance comes before the checks, so that changes put off until then are seen
    // too.
    w.world.maintain();
    system.run(w.world);
    w.world.maintain();
    for (const ecs::Entity rider : {driver, passenger}) {
      const auto& c = *w.world.get<character::CharacterComponent>(rider);
      const auto* foot = std::get_if<character::NormalState>(&c.state);
      // Ends the test if the rider is not on foot, since `foot` is dereferenced next.
      ASSERT_NE(foot, nullptr);
      EXPECT_EQ(foot->action, character::NormalAction::Stay);
      // 0 means no vehicle; the dirty flag marks the change, as it does for the health below.
      EXPECT_EQ(c.transport.value, 0u);
      EXPECT_TRUE(c.transport.dirty);
      const auto& body = *w.world.get<physics::PhysicsComponent>(rider);
      EXPECT_TRUE(body.enabled);
      EXPECT_TRUE(body.rebuild);
      // The passenger is checked as well, though it matters for the driver.
      EXPECT_FALSE(w.world.has<TransportDriverComponent>(rider));
      const auto& h = *w.world.get<health::HealthComponent>(rider);
      EXPECT_FLOAT_EQ(h.health.value, health == 30.0f ? 10.0f : 50.0f);
      EXPECT_TRUE(h.health.dirty);
    }

    // On foot, a later tick leaves it alone.
    system.run(w.world);
    // The loss must be taken once only. The case of 100 shows it: a second loss would turn 50 into
    // 10, while 10 would stay at 10 either way.
    EXPECT_FLOAT_EQ(w.world.get<health::HealthComponent>(driver)->health.value, health == 30.0f ? 10.0f : 50.0f);
  }
}

// A rider spraying from the seat of a vehicle that vanished lands on foot
// with the spray stopped for its viewers; a rider that sat idle is not
// announced.
TEST(TransportSeat, ARiderSprayingFromAVanishedVehicleIsToldToStop) {
  VehicleWorld w;
  ecs::ensure_access<TransportSeatSystem>(w.world);
  const ecs::Entity car = w.vehicle({0.0f, 0.0f}, {TransportSeatMode::Locked, TransportSeatMode::Free});
  const ecs::Entity sprayer = w.rider(car, 1);
  const ecs::Entity driver = w.rider(car, 0);
  // Different ids let the message at the end be traced to one of the two riders.
  w.world.insert(sprayer, id::IdComponent{41});
  w.world.insert(driver, id::IdComponent{42});
  // Only the passenger sprays. The driver keeps the action it was seated with, and so serves as
  // the idle rider.
  std::get<character::TransportState>(w.world.get_mut<character::CharacterComponent>(sprayer)->state).action =
      character::TransportAction::TransportSpraying;
  w.world.delete_entity(car);
  w.world.delete_entity(w.seat(car, 0));
  w.world.delete_entity(w.seat(car, 1));
  w.world.maintain();
  TransportSeatSystem{}.run(w.world);

  ASSERT_TRUE(std::holds_alternative<character::NormalState>(w.world.get<character::CharacterComponent>(sprayer)->state));
  std::vector<std::pair<ecs::Entity, std::uint64_t>> stops;
  // Other payloads in the queue are passed over. A stop counts only if it goes to the viewers of
  // an entity, and it is recorded as that entity with the id in the message.
  for (const auto& item : w.world.fetch<network::NetworkBroadcastQueue>().items) {
    const auto* message = std::get_if<network::AnyMessage>(&item.payload);
    const auto* to = std::get_if<network::BroadcastToViewers>(&item.recipients);
    const auto* stop = message != nullptr ? message->as<protos::RPCPlayerStopSpraying>() : nullptr;
    if (stop != nullptr && to != nullptr) stops.emplace_back(to->entity, stop->id);
  }
  // The whole list is compared, so a second stop for the sprayer or one for the idle driver with
  // id 42 fails too.
  EXPECT_EQ(stops, (std::vector<std::pair<ecs::Entity, std::uint64_t>>{{sprayer, 41}}));
}

TEST(TransportSeat, ASeatWhoseRiderVanishedIsFreeAgain) {
  VehicleWorld w;
  const ecs::Entity car = w.vehicle({0.0f, 0.0f}, {TransportSeatMode::Locked});
  const ecs::Entity driver = w.rider(car, 0);
  w.world.maintain();
  // The reverse of a vanished vehicle: the seat stays and its rider goes. The maintenance has to
  // come before the run, so that the rider is really gone when the seat is examined.
  w.world.delete_entity(driver);
  w.world.maintain();
  TransportSeatSystem{}.run(w.world);
  EXPECT_EQ(w.world.get<TransportSeatComponent>(w.seat(car, 0))->occupant, std::nullopt);
}

TEST(TransportSeat, RidersStandOnTheirSeatsAndFaceTheSeatsWayUnlessFree) {
  struct Case {
    TransportSeatMode mode;
    float expected_rotation;
  };
  // The rider starts at 0.3 and the seat at 1.0. A free seat leaves the 0.3 alone; the other two
  // modes give the seat's rotation plus kSeatFacing.
  const Case cases[] = {{TransportSeatMode::Free, 0.3f},
                        {TransportSeatMode::Locked, 1.0f + kSeatFacing},
                        {TransportSeatMode::ShootForward, 1.0f + kSeatFacing}};
  for (const Case& c : cases) {
    VehicleWorld w;
    const ecs::Entity car = w.vehicle({0.0f, 0.0f}, {c.mode});
    const ecs::Entity rider = w.rider(car, 0);
    // The seat is moved while the car stays at the origin, so a rider placed by the car's position
    // instead of the seat's would fail.
    auto& seat_at = *w.world.get_mut<TransformComponent>(w.seat(car, 0));
    seat_at.position.set({4.0f, -2.0f});
    seat_at.rotation.set(1.0f);
    auto& rider_at = *w.world.get_mut<TransformComponent>(rider);
    rider_at.rotation = {0.3f, true, false};
    // Cleared beforehand, so that finding it set afterwards proves the run did it.
    rider_at.position_changed = false;
    w.world.maintain();
    TransportSeatSystem{}.run(w.world);
    const auto& after = *w.world.get<TransformComponent>(rider);
    EXPECT_EQ(after.position.value, (Vec2{4.0f, -2.0f}));
    EXPECT_TRUE(after.position.dirty);
    EXPECT_TRUE(after.position_changed);
    EXPECT_FLOAT_EQ(after.rotation.value, c.expected_rotation) << static_cast<int>(c.mode);
    // In a free seat the rotation must not even be marked as changed, since the rider turns by
    // itself.
    EXPECT_EQ(after.rotation.dirty, c.mode != TransportSeatMode::Free);
  }
}

// Each message holds the rider, what it got into or out of, a direction, and whether it got in.
// The push is the direction times the setting on the vehicle.
TEST(TransportMountPush, EachRiderGettingInPushesTheSleighGettingOutNever) {
  VehicleWorld w;
  const ecs::Entity sleigh = w.vehicle({0.0f, 0.0f}, {TransportSeatMode::ShootForward, TransportSeatMode::Free});
  w.world.insert(sleigh, TransportPushOnMountComponent{3.0f});
  const ecs::Entity car = w.vehicle({10.0f, 0.0f}, {TransportSeatMode::Locked});
  const ecs::Entity a = w.character_at({-1.0f, 0.0f});
  const ecs::Entity b = w.character_at({0.0f, -1.0f});
  w.world.maintain();
  TransportPushOnMountSystem system;
  // The test fetches the channel itself before the system has run, so the access is set up by hand
  // first.
  ecs::ensure_access<TransportPushOnMountSystem>(w.world);

  // A rider who got in before the first run is not seen.
  auto& mounts = w.world.fetch_mut<TransportPushOnMountSystem::Channel>();
  mounts.write({b, sleigh, {0.0f, 1.0f}, true});
  // Reading starts with this run: what was written earlier is dropped, what comes later counts.
  system.run(w.world);
  EXPECT_EQ(w.world.get<physics::VelocityComponent>(sleigh)->impulse, (Vec2{}));

  mounts.write({a, sleigh, {1.0f, 0.0f}, true});
  mounts.write({b, sleigh, {0.0f, 1.0f}, true});
  mounts.write({a, car, {1.0f, 0.0f}, true});  // no push setting
  system.run(w.world);
  // Pushes in one run add up: 3 * (1, 0) + 3 * (0, 1) = (3, 3). Had the early message been kept, y
  // would be 6.
  EXPECT_EQ(w.world.get<physics::VelocityComponent>(sleigh)->impulse, (Vec2{3.0f, 3.0f}));
  EXPECT_EQ(w.world.get<physics::VelocityComponent>(car)->impulse, (Vec2{}));

  // Getting out names the seat, and pushes nothing even where the seat
  // itself could be pushed.
  w.world.insert(w.seat(sleigh, 0), TransportPushOnMountComponent{3.0f});
  w.world.insert(w.seat(sleigh, 0), physics::VelocityComponent{});
  mounts.write({a, w.seat(sleigh, 0), {1.0f, 0.0f}, false});
  // Getting out is also tried with the sleigh itself named, so the result cannot rest on the seat
  // being a different entity.
  mounts.write({b, sleigh, {1.0f, 0.0f}, false});
  system.run(w.world);
  // The unchanged (3, 3) also shows that the earlier messages are not read a second time.
  EXPECT_EQ(w.world.get<physics::VelocityComponent>(sleigh)->impulse, (Vec2{3.0f, 3.0f}));
  EXPECT_EQ(w.world.get<physics::VelocityComponent>(w.seat(sleigh, 0))->impulse, (Vec2{}));
}

}  // namespace transport_seat_cases
}  // namespace velmoran::modules::transport
