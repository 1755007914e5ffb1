// Automatic doors with real sensor overlaps: who opens a door (the table of
// characters and vehicles), the pass every 0.7 s, closing and the hold time,
// visitors listed once, and contacts that are not with the door's own sensor.
#include "modules/autodoors/systems/auto_doors.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <optional>

#include "modules/devices/device_world.h"
#include "modules/interaction/door.h"

namespace velmoran::modules::autodoors {
namespace auto_doors_cases {

using interaction::DoorComponent;

// Ticks of 0.25 s: a pass runs at the third tick (0.7 - 0.75 < 0), then every
// third tick after it.
constexpr int kTicksPerPass = 3;

class Doors : public testing::DeviceWorld {
 public:
  AutomaticDoorSystem system;
  ecs::Entity owner;
  ecs::Entity door;

  explicit Doors(double delta = 0.25) : DeviceWorld(delta) {
    ecs::ensure_access<AutomaticDoorSystem>(world);
    owner = character({0, 40});
    with_id(owner, 1);
    door = entity({0, 0});
    // The leaf: a sensor while the door is open, as the door toggle makes it.
    sensor_area(door, {0, 0}, 0.5f);
    world.insert(door, physics::new_physics_component());
    sensor_area(door, {0, 0}, 3.0f, true);
    world.insert(door, DoorComponent{});
    world.insert(door, AutomaticDoorComponent{});
    child_of(door, owner);
  }

  ecs::Entity character(Vec2 at) {
    const ecs::Entity e = walker(at);
    tag(e, {tags::Tag::Characters});
    return e;
  }

  bool open() { return world.get<DoorComponent>(door)->is_opened.value; }
  AutomaticDoorComponent& automatic() { return *world.get_mut<AutomaticDoorComponent>(door); }

  void tick() {
    physics();
    system.run(world);
  }
  void pass() {
    for (int i = 0; i < kTicksPerPass; ++i) tick();
  }
};

TEST(AutomaticDoors, WhoOpensTheDoor) {
  enum class Visitor { Owner, TeamMember, Stranger, CarWithOwner, CarWithStranger, CarWithNobodyInSeatOne };
  struct Case {
    const char* who;
    Visitor visitor;
    bool opens;
  };
  const Case cases[] = {
      {"the owner", Visitor::Owner, true},
      {"a team member of the owner", Visitor::TeamMember, true},
      {"a stranger", Visitor::Stranger, false},
      {"a car with the owner in seat one", Visitor::CarWithOwner, true},
      {"a car with a stranger in seat one", Visitor::CarWithStranger, false},
      {"a car with seat one empty and the owner in seat two", Visitor::CarWithNobodyInSeatOne, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.who);
    Doors w;
    const ecs::Entity stranger = w.character({20, 40});
    w.with_id(stranger, 3);
    ecs::Entity visitor = w.owner;
    switch (c.visitor) {
      case Visitor::Owner: break;
      case Visitor::TeamMember:
        visitor = w.character({-20, 40});
        w.with_id(visitor, 2);
        w.teammates(1, 2);
        break;
      case Visitor::Stranger: visitor = stranger; break;
      case Visitor::CarWithOwner: visitor = w.vehicle({0, 30}, {w.owner}); break;
      case Visitor::CarWithStranger: visitor = w.vehicle({0, 30}, {stranger, w.owner}); break;
      case Visitor::CarWithNobodyInSeatOne: visitor = w.vehicle({0, 30}, {std::nullopt, w.owner}); break;
    }
    w.tick();
    w.move(visitor, {0, 2});
    w.tick();
    EXPECT_FALSE(w.open()) << "before the first pass";
    w.tick();
    EXPECT_EQ(w.open(), c.opens);
    EXPECT_EQ(w.world.get<DoorComponent>(w.door)->is_opened.is_setted, c.opens);
    if (c.opens) {
      EXPECT_TRUE(w.world.get<physics::PhysicsComponent>(w.door)->is_sensor) << "the leaf lets bodies through";
    }
  }
}

TEST(AutomaticDoors, ClosesWhenTheLastCharacterLeavesUnlessHeld) {
  Doors w;
  w.tick();
  w.move(w.owner, {0, 2});
  w.pass();
  ASSERT_TRUE(w.open());

  w.move(w.owner, {0, 40});
  w.pass();
  EXPECT_FALSE(w.open());
  EXPECT_TRUE(w.automatic().visitors.empty());

  // Forced open by hand: held for its hold time whoever is around.
  interaction::set_door_open(*w.world.get_mut<DoorComponent>(w.door),
                             *w.world.get_mut<physics::PhysicsComponent>(w.door), true);
  w.automatic().hold_time = 1.0;
  w.pass();  // hold 0.25 left
  EXPECT_TRUE(w.open());
  EXPECT_DOUBLE_EQ(w.automatic().hold_time, 0.25);
  w.pass();  // hold used up
  EXPECT_FALSE(w.open());
  EXPECT_DOUBLE_EQ(w.automatic().hold_time, 0.0) << "counted down only while above 0";
}

// With ticks of 0.5 s the countdown of 0.7 s falls to -0.3 at the second tick:
// the pass starts the next full period there, the 0.3 s overshoot dropped,
// so passes come every second tick. Carrying the overshoot would bring the
// next pass one tick early, at the third.
TEST(AutomaticDoors, APassStartsAFullPeriodWhateverTheTickOvershot) {
  Doors w(0.5);
  w.tick();
  w.tick();  // the first pass, with nobody near
  w.move(w.owner, {0, 2});
  w.tick();
  ASSERT_EQ(w.automatic().visitors, std::vector<ecs::Entity>{w.owner});
  EXPECT_FALSE(w.open()) << "0.2 s left of the period: no pass yet";
  w.tick();
  EXPECT_TRUE(w.open()) << "the second pass";
  w.move(w.owner, {0, 40});
  w.tick();
  EXPECT_TRUE(w.open());
  w.tick();
  EXPECT_FALSE(w.open()) << "the third pass";
}

// A car that comes and goes near the door is listed once; it keeps the door
// open while within 6 units and is dropped once further away.
TEST(AutomaticDoors, AVehicleIsListedOnceHoweverOftenItComes) {
  Doors w;
  const ecs::Entity car = w.vehicle({0, 30}, {w.owner});
  w.tick();
  for (int i = 0; i < 4; ++i) {
    w.move(car, {0, 2});
    w.tick();
    w.move(car, {0, 4.5f});  // out of the sensor, within 6 of the door
    w.tick();
  }
  EXPECT_EQ(w.automatic().visitors, std::vector<ecs::Entity>{car});
  w.pass();
  EXPECT_TRUE(w.open());
  w.move(car, {0, 6.0f});
  w.pass();
  EXPECT_FALSE(w.open());
  EXPECT_TRUE(w.automatic().visitors.empty());
}

// Leaving the open door's leaf (a sensor too) while staying in the door's
// own sensor keeps the visitor; and a visitor that dies, or loses its
// position, is dropped at the next pass.
TEST(AutomaticDoors, OnlyTheDoorsOwnSensorCountsAndLostVisitorsAreDropped) {
  Doors w;
  const ecs::Entity member = w.character({-20, 40});
  w.child_of(member, w.owner);
  w.tick();
  w.move(w.owner, {0, 0});
  w.move(member, {1.5f, 0});
  w.pass();
  ASSERT_TRUE(w.open());
  w.move(w.owner, {-1.5f, 0});  // off the leaf, in the sensor
  w.pass();
  EXPECT_TRUE(w.open());
  EXPECT_THAT(w.automatic().visitors, ::testing::UnorderedElementsAre(w.owner, member));

  w.world.delete_entity(w.owner);
  w.world.remove<TransformComponent>(member);
  w.pass();
  EXPECT_TRUE(w.automatic().visitors.empty());
  EXPECT_FALSE(w.open());
}

}  // namespace auto_doors_cases
}  // namespace velmoran::modules::autodoors
