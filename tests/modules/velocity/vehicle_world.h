#pragma once
// A small world for the vehicle systems: vehicles with a box body and seats,
// riders seated as getting in leaves them, targets with bodies, and a
// physics step whose contact events replace the last step's.
#include <gtest/gtest.h>

#include <initializer_list>
#include <optional>
#include <utility>
#include <vector>

#include "core/ecs/event_channel.h"
#include "core/ecs/world.h"
#include "core/gameworld/resources.h"
#include "modules/character/components.h"
#include "modules/damage/components.h"
#include "modules/damage/damage_event.h"
#include "modules/health/components.h"
#include "modules/interaction/components.h"
#include "modules/inventory/components.h"
#include "modules/physics/components.h"
#include "modules/physics/world.h"
#include "modules/progression/components.h"
#include "modules/transform/components.h"
#include "modules/transport/components.h"

namespace velmoran::testing {

namespace transport = modules::transport;
namespace physics = modules::physics;
namespace character = modules::character;

class VehicleWorld {
 public:
  ecs::World world;

  explicit VehicleWorld(double delta = 0.05) {
    world.register_component<TransformComponent>();
    world.register_component<physics::PhysicsComponent>();
    world.register_component<physics::VelocityComponent>();
    world.register_component<character::CharacterComponent>();
    world.register_component<character::InputComponent>();
    world.register_component<character::SpeedComponent>();
    world.register_component<modules::health::HealthComponent>();
    world.register_component<modules::damage::DamageReceiverComponent>();
    world.register_component<modules::inventory::InventoryComponent>();
    world.register_component<modules::progression::SkillTreeComponent>();
    world.register_component<transport::TransportComponent>();
    world.register_component<transport::TransportSeatComponent>();
    world.register_component<transport::TransportDriverComponent>();
    world.register_component<transport::TransportPushOnMountComponent>();
    world.insert_resource(core::gameworld::Time{delta, 100.0});
    world.insert_resource(core::gameworld::PerfStatistics{});
    world.insert_resource(physics::PhysicsWorld{});
    world.insert_resource(physics::BodyOwnerMap{});
    world.insert_resource(modules::damage::DamageEvents{});
    world.insert_resource(ecs::EventChannel<modules::interaction::CharacterMountTransportEvent>{});
  }

  physics::PhysicsWorld& bodies() { return world.fetch_mut<physics::PhysicsWorld>(); }

  // A body of `shape` at `at`, owned by `e` in the body map and in its
  // physics record.
  physics::BodyHandle give_body(ecs::Entity e, Vec2 at, physics::CollisionShape shape,
                                physics::BodyStatus status = physics::BodyStatus::Dynamic, float mass = 1.0f) {
    const auto body = bodies().insert_body({.position = at, .status = status, .mass = mass});
    bodies().attach_collider(body, {std::move(shape), {}, kGroups, false});
    world.fetch_mut<physics::BodyOwnerMap>().owners[body] = {physics::BodyMode::Physics, e};
    physics::PhysicsComponent record = physics::new_physics_component();
    record.body = body;
    world.insert(e, record);
    return body;
  }

  // A vehicle of half size 0.8 x 0.45 facing +y, one seat per mode (the first
  // is the driver's), with maximum speed `max_speed`.
  ecs::Entity vehicle(Vec2 at, std::initializer_list<transport::TransportSeatMode> modes, float max_speed = 10.0f) {
    const ecs::Entity v = world.create_entity();
    world.insert(v, TransformComponent(at, 0.0f));
    give_body(v, at, physics::CollisionShape::rectangle(0.8f, 0.45f), physics::BodyStatus::Dynamic, 4.0f);
    world.insert(v, physics::VelocityComponent{});
    world.insert(v, character::SpeedComponent{max_speed, 1.0f});
    modules::damage::DamageReceiverComponent receiver;
    world.insert(v, receiver);
    transport::TransportComponent record;
    record.seats.clear();
    for (const transport::TransportSeatMode mode : modes) {
      const ecs::Entity seat = world.create_entity();
      world.insert(seat, TransformComponent(at, 0.0f));
      world.insert(seat, transport::TransportSeatComponent{std::nullopt, {}, mode});
      record.seat_entities.push_back(seat);
      record.seats.push_back({});
    }
    world.insert(v, std::move(record));
    return v;
  }
  ecs::Entity seat(ecs::Entity vehicle, std::size_t i) const {
    return world.get<transport::TransportComponent>(vehicle)->seat_entities.at(i);
  }
  transport::TransportComponent& transport_of(ecs::Entity vehicle) {
    return *world.get_mut<transport::TransportComponent>(vehicle);
  }

  // A character at `at` with health `health` of 100 and, unless seated, a body.
  ecs::Entity character_at(Vec2 at, float health = 100.0f, bool seated = false) {
    const ecs::Entity c = world.create_entity();
    world.insert(c, TransformComponent(at, 0.0f));
    if (seated) {
      physics::PhysicsComponent off = physics::new_physics_component();
      off.enabled = false;
      world.insert(c, off);
    } else {
      give_body(c, at, physics::CollisionShape::circle(0.4f));
    }
    world.insert(c, character::CharacterComponent{});
    world.insert(c, character::InputComponent{});
    modules::health::HealthComponent h;
    h.health.set(health);
    h.max_health.set(100.0f);
    world.insert(c, h);
    world.insert(c, modules::damage::DamageReceiverComponent{});
    return c;
  }

  // A character in seat `i` of `vehicle`, as getting in leaves it: recorded
  // by the seat, without a body, tagged, in the seat's state and mode.
  ecs::Entity rider(ecs::Entity vehicle, std::size_t i, float health = 100.0f) {
    const ecs::Entity seat_entity = seat(vehicle, i);
    const ecs::Entity c = character_at(world.get<TransformComponent>(seat_entity)->position.value, health, true);
    auto& seat_record = *world.get_mut<transport::TransportSeatComponent>(seat_entity);
    seat_record.occupant = c;
    auto& state = *world.get_mut<character::CharacterComponent>(c);
    state.state = character::TransportState{character::TransportAction::TransportStay, seat_entity, 0};
    state.transport.set(static_cast<std::uint32_t>(seat_record.mode));
    world.insert(c, transport::TransportDriverComponent{});
    return c;
  }

  // The world's maintenance after a tick, then one physics step whose events
  // replace the last step's.
  void physics_step() {
    world.maintain();
    bodies().clear_events();
    bodies().step(0.05f);
  }

  std::vector<modules::damage::DamageEvent> take_hits() {
    return std::exchange(world.fetch_mut<modules::damage::DamageEvents>().events, {});
  }

  static inline const physics::CollisionGroups kGroups =
      physics::collision_groups_for(physics::CollisionGroupKind::DefaultGroup);
};

}  // namespace velmoran::testing
