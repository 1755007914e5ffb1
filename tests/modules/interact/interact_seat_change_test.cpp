// Getting into a vehicle seat and out of it, as far as others can tell: a
// burst of presses in one tick seats a player once (one push of the sleigh,
// one notice).
#include <gtest/gtest.h>

#include <cmath>
#include <optional>
#include <variant>
#include <vector>

#include "core/ecs/event_channel.h"
#include "modules/interact/systems/interact_transport.h"
#include "modules/network/protos/main.msg.h"
#include "modules/network/protos/rpc.msg.h"
#include "modules/tiled/world_borders.h"
#include "modules/transport/systems/transport_mount_push.h"
#include "interact_world.h"

namespace velmoran::modules::interact {
namespace interact_seat_change_cases {

using interaction::CharacterMountTransportEvent;
using interaction::InteractKind;
using physics::CollisionShape;
using transport::TransportSeatMode;

constexpr float kPlayerRadius = 0.4f;
constexpr tiled::WorldBorders kMap{0.0f, 0.0f, 100.0f, 100.0f};
const physics::CollisionGroups kBodyGroups = physics::collision_groups_for(physics::CollisionGroupKind::DefaultGroup);

// The half size of the bundled car's body.
const CollisionShape kCarHull = CollisionShape::rectangle(0.8f, 0.45f);

struct Vehicle {
  ecs::Entity body;
  ecs::Entity seat;
  Vec2 seat_offset;
};

struct SeatWorld : testing::InteractTestWorld {
  InteractTransportSystem seats;
  transport::TransportPushOnMountSystem pushes;
  ecs::ReaderId mounts_reader;

  SeatWorld() {
    world.insert_resource(kMap);
    world.insert_resource(physics::PhysicsWorld{});
    world.insert_resource(physics::BodyOwnerMap{});
    ecs::ensure_access<InteractTransportSystem>(world);
    ecs::ensure_access<transport::TransportPushOnMountSystem>(world);
    mounts_reader = world.fetch_mut<ecs::EventChannel<CharacterMountTransportEvent>>().register_reader();
    // Both open their readers on the first run.
    seats.run(world);
    pushes.run(world);
  }

  physics::PhysicsWorld& bodies() { return world.fetch_mut<physics::PhysicsWorld>(); }

  // A player on foot at `at` with a round body, as the player prefab has.
  ecs::Entity player(Vec2 at) {
    const ecs::Entity e = make_player(at);
    world.insert(e, character::CharacterComponent{});
    physics::PhysicsComponent record = physics::new_physics_component();
    record.shape = CollisionShape::circle(kPlayerRadius);
    record.collision_groups = kBodyGroups;
    record.body = bodies().insert_body({.position = at});
    bodies().attach_collider(*record.body, {record.shape, {}, kBodyGroups, false});
    world.fetch_mut<physics::BodyOwnerMap>().owners[*record.body] = {physics::BodyMode::Physics, e};
    world.insert(e, record);
    return e;
  }

  // A vehicle whose body is `hull`, centred at `at`, with one seat `seat_offset` from its centre.
  Vehicle vehicle(Vec2 at, const CollisionShape& hull, Vec2 seat_offset,
                  TransportSeatMode mode = TransportSeatMode::ShootForward) {
    const ecs::Entity v = with_id(world.create_entity());
    world.insert(v, TransformComponent(at, 0.0f));
    physics::PhysicsComponent record = physics::new_physics_component();
    record.shape = hull;
    record.body = bodies().insert_body({.position = at, .mass = 4.0f});
    bodies().attach_collider(*record.body, {hull, {}, kBodyGroups, false});
    world.fetch_mut<physics::BodyOwnerMap>().owners[*record.body] = {physics::BodyMode::Physics, v};
    world.insert(v, record);
    world.insert(v, physics::VelocityComponent{});
    const ecs::Entity seat = interactable(at + seat_offset, InteractKind::Transport);
    transport::TransportSeatComponent seat_record;
    seat_record.mode = mode;
    world.insert(seat, seat_record);
    world.insert(seat, hierarchy::ChildComponent{v, {}});
    return {v, seat, seat_offset};
  }
  void press(ecs::Entity who, int times = 1) {
    for (int i = 0; i < times; ++i) {
      world.get_mut<network::NetworkComponent>(who)->received.push_back(protos::make_message(protos::InputInteract{}));
    }
  }
  // One tick's interaction and push steps in schedule order; the tick's
  // messages are gone after it.
  void tick() {
    world.maintain();
    input.run(world);
    ecs::join(world.write<network::NetworkComponent>()).each([](network::NetworkComponent& n) { n.received.clear(); });
    search.run(world);
    handlers_now();
  }
  void handlers_now() {
    world.maintain();
    seats.run(world);
    pushes.run(world);
  }

  bool seated(ecs::Entity who) const {
    return world.get<transport::TransportDriverComponent>(who) != nullptr ||
           std::holds_alternative<character::TransportState>(world.get<character::CharacterComponent>(who)->state);
  }
  std::size_t mounts() {
    return world.fetch<ecs::EventChannel<CharacterMountTransportEvent>>().read(mounts_reader).size();
  }
  // The broadcasts of `T` about `who`.
  template <class T>
  std::vector<T> told_viewers(ecs::Entity who) const {
    std::vector<T> found;
    for (const auto& item : world.fetch<network::NetworkBroadcastQueue>().items) {
      const auto* message = std::get_if<network::AnyMessage>(&item.payload);
      const auto* to = std::get_if<network::BroadcastToViewers>(&item.recipients);
      if (message == nullptr || to == nullptr || to->entity != who) continue;
      if (const T* typed = message->as<T>()) found.push_back(*typed);
    }
    return found;
  }
};

// However many presses arrive in one tick, the player gets in once: the
// sleigh is pushed once (its push of 3 along the way from the player to the
// seat), the viewers hear of one press. The next tick's burst gets it out
// once, and getting out pushes nothing.
TEST(InteractSeatChange, ABurstOfPressesInOneTickSeatsOncePushesOnceAndIsToldOnce) {
  for (const int presses : {1, 2, 3, 20}) {
    SCOPED_TRACE(presses);
    SeatWorld w;
    const Vehicle sleigh = w.vehicle({51.0f, 50.0f}, kCarHull, {0.0f, 0.0f});
    w.world.insert(sleigh.body, transport::TransportPushOnMountComponent{3.0f});
    const ecs::Entity player = w.player({49.0f, 50.0f});
    w.step(w.search);

    w.press(player, presses);
    w.tick();
    EXPECT_TRUE(w.seated(player));
    EXPECT_EQ(w.mounts(), 1u);
    EXPECT_EQ(w.world.get<physics::VelocityComponent>(sleigh.body)->impulse, (Vec2{3.0f, 0.0f}));
    EXPECT_EQ(w.told_viewers<protos::RPCPlayerInteract>(player).size(), 1u);

    w.press(player, presses);
    w.tick();
    EXPECT_FALSE(w.seated(player));
    EXPECT_EQ(w.mounts(), 1u);
    EXPECT_EQ(w.world.get<physics::VelocityComponent>(sleigh.body)->impulse, (Vec2{3.0f, 0.0f}));
    EXPECT_EQ(w.told_viewers<protos::RPCPlayerInteract>(player).size(), 2u);
  }
}

}  // namespace interact_seat_change_cases
}  // namespace velmoran::modules::interact
