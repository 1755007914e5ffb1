// What the power changes do to electric doors and to parts hidden while
// unpowered, and that a gone entity is passed over.
#include <gtest/gtest.h>

#include "electric_world.h"

namespace velmoran::modules::electricity {
namespace electric_parts_cases {

using replication::ReplicationControllerComponent;
using replication::ReplicationMode;
using testing::ElectricWorld;
using testing::kBattery;
using testing::kDoor;
using testing::kFloor;

TEST(ElectricDoors, ADoorIsOpenWhileNotPoweredAndClosedWhileItIs) {
  struct Case {
    const char* name;
    bool battery;
    std::int32_t door_draw;
    bool door_on;
    bool open;
  };
  const Case cases[] = {
      {"powered", true, 4, true, false},
      {"without power", false, 4, true, true},
      {"overloaded", true, 40, true, true},
      {"switched off", true, 4, false, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ElectricWorld w;
    if (c.battery) w.part(0, 0, kBattery);
    const ecs::Entity door = w.door(1, 0, {0, c.door_draw, c.door_on});
    w.tick();  // the network joins; the doors answer in the next tick
    EXPECT_FALSE(w.world.get<interaction::DoorComponent>(door)->is_opened.value);
    w.tick();
    const auto& state = *w.world.get<interaction::DoorComponent>(door);
    const auto& body = *w.world.get<physics::PhysicsComponent>(door);
    EXPECT_EQ(state.is_opened.value, c.open);
    EXPECT_EQ(body.is_sensor, c.open);
    EXPECT_EQ(body.rebuild, c.open);
  }
}

TEST(ElectricDoors, ADoorFollowsEachPowerChangeAndIsLeftAloneOtherwise) {
  ElectricWorld w;
  const ecs::Entity battery = w.part(0, 0, kBattery);
  const ecs::Entity door = w.door(1, 0);
  // A door without a body opens and closes all the same.
  const ecs::Entity bodiless = w.part(0, 1, kDoor);
  w.world.insert(bodiless, interaction::DoorComponent{});
  w.tick();
  w.tick();
  auto* state = w.world.get_mut<interaction::DoorComponent>(door);
  ASSERT_FALSE(state->is_opened.value);
  // Powered and closed from the start: nothing to tell the clients.
  EXPECT_FALSE(state->is_opened.is_setted);

  w.flip(battery);
  w.tick();
  w.tick();
  EXPECT_TRUE(w.world.get<interaction::DoorComponent>(door)->is_opened.value);
  EXPECT_TRUE(w.world.get<interaction::DoorComponent>(bodiless)->is_opened.value);

  // Replication has sent the state; a tick without a change raises nothing.
  w.world.get_mut<interaction::DoorComponent>(door)->is_opened.dirty = false;
  w.world.get_mut<physics::PhysicsComponent>(door)->rebuild = false;
  w.tick();
  EXPECT_FALSE(w.world.get<interaction::DoorComponent>(door)->is_opened.dirty);
  EXPECT_FALSE(w.world.get<physics::PhysicsComponent>(door)->rebuild);

  w.flip(battery);
  w.tick();
  w.tick();
  EXPECT_FALSE(w.world.get<interaction::DoorComponent>(door)->is_opened.value);
  EXPECT_FALSE(w.world.get<physics::PhysicsComponent>(door)->is_sensor);
  EXPECT_FALSE(w.world.get<interaction::DoorComponent>(bodiless)->is_opened.value);
}

TEST(ElectricDoors, ADoorGoneBeforeItsChangeIsReadIsPassedOver) {
  ElectricWorld w;
  const ecs::Entity battery = w.part(0, 0, kBattery);
  const ecs::Entity door = w.door(1, 0);
  w.tick();
  w.world.delete_entity(door);
  w.world.delete_entity(battery);
  w.tick();  // the doors read the changes of a door that is no more
  EXPECT_FALSE(w.world.is_alive(door));
}

TEST(HideWhenPowerOff, MarkedPartsAreSeenByAllWhileEnergizedAndByTheTeamWhileNot) {
  ElectricWorld w;
  const ecs::Entity battery = w.part(0, 0, kBattery);
  const ecs::Entity spikes = w.part(1, 0, {0, 2});
  w.world.insert(spikes, HideWhenPowerOffComponent{});
  w.world.insert(spikes, ReplicationControllerComponent{ReplicationMode::Owner});
  // Unmarked, or marked without a controller: left as they are.
  const ecs::Entity unmarked = w.part(2, 0, kFloor);
  w.world.insert(unmarked, ReplicationControllerComponent{ReplicationMode::Owner});
  const ecs::Entity uncontrolled = w.part(0, 1, kFloor);
  w.world.insert(uncontrolled, HideWhenPowerOffComponent{});
  const ecs::Entity dark = w.part(6, 6, kFloor);
  w.world.insert(dark, HideWhenPowerOffComponent{});
  w.world.insert(dark, ReplicationControllerComponent{ReplicationMode::All});

  w.tick();
  const auto mode = [&](ecs::Entity e) { return w.world.get<ReplicationControllerComponent>(e)->mode; };
  EXPECT_EQ(mode(spikes), ReplicationMode::All);
  EXPECT_EQ(mode(dark), ReplicationMode::Team);
  EXPECT_EQ(mode(unmarked), ReplicationMode::Owner);

  // Overloaded spikes are not energized.
  w.world.get_mut<ElectricalComponent>(spikes)->consume_power = 50;
  w.world.get_mut<ElectricalComponent>(spikes)->state_changed = true;
  w.tick();
  EXPECT_EQ(mode(spikes), ReplicationMode::Team);
  w.flip(spikes);
  w.flip(spikes);
  w.world.get_mut<ElectricalComponent>(spikes)->consume_power = 2;
  w.tick();
  EXPECT_EQ(mode(spikes), ReplicationMode::All);
  w.flip(battery);
  w.tick();
  EXPECT_EQ(mode(spikes), ReplicationMode::Team);
}

}  // namespace electric_parts_cases
}  // namespace velmoran::modules::electricity
