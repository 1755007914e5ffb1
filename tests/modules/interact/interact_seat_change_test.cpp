// Getting into a vehicle seat and out of it, as far as others can tell: a
// burst of presses in one tick seats a player once (one push of the sleigh,
// one notice), a player a trap holds or a wall keeps from the seat is not
// seated, getting out puts the player on free ground on the seat's side of
// any wall, and an action the seat change cuts off is ended for the clients
// as it would end by itself.
#include <gtest/gtest.h>

#include <cmath>
#include <optional>
#include <variant>
#include <vector>

#include "core/ecs/event_channel.h"
#include "modules/interact/exit_point.h"
#include "modules/interact/systems/interact_transport.h"
#include "modules/network/protos/main.msg.h"
#include "modules/network/protos/rpc.msg.h"
#include "modules/physics/shape_queries.h"
#include "modules/tiled/world_borders.h"
#include "modules/transport/systems/transport_mount_push.h"
#include "modules/traps/components.h"
#include "interact_world.h"

namespace velmoran::modules::interact {
namespace interact_seat_change_cases {

using interaction::CharacterMountTransportEvent;
using interaction::InteractKind;
using physics::CollisionShape;
using transport::TransportSeatMode;

constexpr float kPlayerRadius = 0.4f;
constexpr tiled::WorldBorders kMap{0.0f, 0.0f, 100.0f, 100.0f};
const physics::CollisionGroups kWallGroups = physics::collision_groups_for(physics::CollisionGroupKind::StaticGroup);
const physics::CollisionGroups kBodyGroups = physics::collision_groups_for(physics::CollisionGroupKind::DefaultGroup);

// The half sizes of the bundled car's and scooter's bodies, and their first
// seats' places on them.
const CollisionShape kCarHull = CollisionShape::rectangle(0.8f, 0.45f);
constexpr Vec2 kCarSeat{0.25f, 0.3f};
const CollisionShape kScooterHull = CollisionShape::rectangle(0.45f, 0.175f);
constexpr Vec2 kScooterSeat{0.1f, 0.0f};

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
    world.register_component<traps::TrapComponent>();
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
  // Drives the vehicle (its body, its place and its seat's) to `at`.
  void park(const Vehicle& v, Vec2 at) {
    bodies().set_position(*world.get<physics::PhysicsComponent>(v.body)->body, at, 0.0f);
    world.get_mut<TransformComponent>(v.body)->position.value = at;
    world.get_mut<TransformComponent>(v.seat)->position.value = at + v.seat_offset;
  }
  // A wall of the map (a collider of no entity) centred at `at`.
  void wall(Vec2 at, Vec2 half) {
    const auto body = bodies().insert_body({.position = at, .status = physics::BodyStatus::Static});
    bodies().attach_collider(body, {CollisionShape::rectangle(half.x, half.y), {}, kWallGroups, false});
  }

  void press(ecs::Entity who, int times = 1) {
    for (int i = 0; i < times; ++i) {
      world.get_mut<network::NetworkComponent>(who)->received.push_back(protos::make_message(protos::InputInteract{}));
    }
  }
  void request(ecs::Entity who, ecs::Entity seat) {
    world.fetch_mut<ecs::EventChannel<interaction::InteractRequestEvent>>().write({who, seat, InteractKind::Transport});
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
  Vec2 at(ecs::Entity e) const { return world.get<TransformComponent>(e)->position.value; }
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
  template <class T>
  std::vector<T> told_player(ecs::Entity who) const {
    std::vector<T> found;
    for (const auto& message : world.get<network::NetworkComponent>(who)->outgoing) {
      if (const T* typed = message.as<T>()) found.push_back(*typed);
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

// A player a trap holds is not offered a free seat, and a request for one
// (made before the catch) does not seat it: as a rider without a body it
// would be out of the trap's hold. A trap that let go of it, or holds
// another, does not keep it out.
TEST(InteractSeatChange, APlayerATrapHoldsDoesNotGetIn) {
  enum class Hold { None, Held, TrapHoldsAnother };
  struct Case {
    const char* name;
    Hold hold;
    bool gets_in;
  };
  const Case cases[] = {
      {"no trap", Hold::None, true},
      {"held by a trap", Hold::Held, false},
      {"the trap now holds another", Hold::TrapHoldsAnother, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SeatWorld w;
    const Vehicle car = w.vehicle({51.0f, 50.0f}, kCarHull, kCarSeat);
    const ecs::Entity player = w.player({49.5f, 50.0f});
    if (c.hold != Hold::None) {
      const ecs::Entity trap = w.world.create_entity();
      traps::TrapComponent record;
      record.held = traps::TrapHold{c.hold == Hold::Held ? player : w.world.create_entity(), std::nullopt};
      w.world.insert(trap, std::move(record));
      w.world.fetch_mut<traps::TrappedEntities>().trap_of[player] = trap;
    }
    w.step(w.search);
    EXPECT_EQ(w.world.get<interaction::InteractSearchComponent>(player)->current_target.value.has_value(), c.gets_in)
        << "the seat is offered";
    w.request(player, car.seat);
    w.handlers_now();
    EXPECT_EQ(w.seated(player), c.gets_in);
    EXPECT_EQ(w.world.get<physics::PhysicsComponent>(player)->enabled, !c.gets_in);
  }
}

// A seat is reached only with no wall between the player and it: a player
// outside a one-tile wall cannot take a vehicle parked inside. The vehicle's
// own body and whatever moves (another player) do not stand in the way.
TEST(InteractSeatChange, AWallBetweenThePlayerAndTheSeatKeepsItOut) {
  enum class Between { Nothing, MapWall, BuiltWall, AnotherPlayer };
  struct Case {
    const char* name;
    Between between;
    bool gets_in;
  };
  const Case cases[] = {
      {"nothing between", Between::Nothing, true},
      {"a wall of the map", Between::MapWall, false},
      {"a built wall", Between::BuiltWall, false},
      {"another player", Between::AnotherPlayer, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SeatWorld w;
    // The seat sits on the far (east) half of the hull: the line from the
    // player crosses the vehicle's own body too.
    const Vehicle car = w.vehicle({51.0f, 50.0f}, kCarHull, kCarSeat);
    const ecs::Entity player = w.player({48.9f, 50.3f});
    const Vec2 gap{49.7f, 50.3f};
    if (c.between == Between::MapWall) w.wall(gap, {0.15f, 1.0f});
    if (c.between == Between::BuiltWall) {
      const ecs::Entity built = w.world.create_entity();
      const auto body = w.bodies().insert_body({.position = gap, .status = physics::BodyStatus::Static});
      w.bodies().attach_collider(body, {CollisionShape::rectangle(0.15f, 1.0f), {}, kWallGroups, false});
      w.world.fetch_mut<physics::BodyOwnerMap>().owners[body] = {physics::BodyMode::Physics, built};
    }
    if (c.between == Between::AnotherPlayer) w.player(gap);
    w.request(player, car.seat);
    w.handlers_now();
    EXPECT_EQ(w.seated(player), c.gets_in);
  }
}

// Getting out where the player got in from, when that is free ground;
// otherwise on another side of the seat, never in a wall, beyond one or
// outside the map. Walls are one tile (1.28) thick with their east face at
// x 20; each vehicle is driven to its place after the player got in.
TEST(InteractSeatChange, GettingOutLandsOnFreeGroundOnTheSeatsSideOfAnyWall) {
  constexpr float kWallFace = 20.0f;
  constexpr Vec2 kWallHalf{0.64f, 5.0f};
  constexpr Vec2 kWallCentre{kWallFace - kWallHalf.x, 50.0f};
  enum class Walls { None, West, AllRound };
  struct Case {
    const char* name;
    bool scooter;
    Vec2 got_in_from;  // offset from the seat
    Vec2 parked_at;    // the vehicle's centre
    Walls walls;
    std::optional<Vec2> exit;  // where exactly, when it is fixed
  };
  const Case cases[] = {
      {"open ground: where it got in from", false, {-2.0f, 0.0f}, {50.0f, 50.0f}, Walls::None, Vec2{48.25f, 50.3f}},
      {"against the west map edge", false, {-2.0f, 0.0f}, {0.9f, 50.0f}, Walls::None, std::nullopt},
      {"east of a wall, got in from where the wall now is", false, {-1.05f, -0.3f}, {21.0f, 50.0f}, Walls::West,
       std::nullopt},
      {"scooter against the wall's east face, got in from 2.45 west", true, {-2.45f, 0.0f}, {20.5f, 50.0f},
       Walls::West, std::nullopt},
      {"walled in on every side: the seat itself", false, {-2.0f, 0.0f}, {50.0f, 50.0f}, Walls::AllRound,
       Vec2{50.25f, 50.3f}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SeatWorld w;
    const Vehicle v = c.scooter ? w.vehicle({70.0f, 70.0f}, kScooterHull, kScooterSeat)
                                : w.vehicle({70.0f, 70.0f}, kCarHull, kCarSeat);
    const ecs::Entity player = w.player(w.at(v.seat) + c.got_in_from);
    w.request(player, v.seat);
    w.handlers_now();
    ASSERT_TRUE(w.seated(player));
    const Vec2 offset = w.world.get<transport::TransportSeatComponent>(v.seat)->mount_offset;
    ASSERT_NEAR(offset.x, c.got_in_from.x, 1e-5f);
    ASSERT_NEAR(offset.y, c.got_in_from.y, 1e-5f);

    w.park(v, c.parked_at);
    std::vector<std::pair<Vec2, Vec2>> walls;  // centre, half size
    if (c.walls == Walls::West) walls.push_back({kWallCentre, kWallHalf});
    if (c.walls == Walls::AllRound) {
      const Vec2 centre = c.parked_at;
      walls = {{{centre.x - 1.5f, centre.y}, {0.3f, 2.0f}},
               {{centre.x + 1.5f, centre.y}, {0.3f, 2.0f}},
               {{centre.x, centre.y - 1.3f}, {2.0f, 0.3f}},
               {{centre.x, centre.y + 1.3f}, {2.0f, 0.3f}}};
    }
    for (const auto& [centre, half] : walls) w.wall(centre, half);
    const Vec2 seat_at = w.at(v.seat);
    w.request(player, v.seat);
    w.handlers_now();
    ASSERT_FALSE(w.seated(player));

    const Vec2 out = w.at(player);
    if (c.exit) {
      EXPECT_NEAR(out.x, c.exit->x, 1e-5f);
      EXPECT_NEAR(out.y, c.exit->y, 1e-5f);
    }
    EXPECT_TRUE(kMap.min_x < out.x && out.x < kMap.max_x && kMap.min_y < out.y && out.y < kMap.max_y)
        << "inside the map: " << out.x << ", " << out.y;
    if (c.walls == Walls::AllRound) continue;
    for (const auto& [centre, half] : walls) {
      const auto gap = physics::shape_distance(CollisionShape::circle(kPlayerRadius - kExitContactAllowance), {out},
                                               CollisionShape::rectangle(half.x, half.y), {centre});
      ASSERT_TRUE(gap.has_value());
      EXPECT_GT(*gap, 0.0f) << "clear of the wall: " << out.x << ", " << out.y;
      EXPECT_GT(out.x, centre.x + half.x) << "on the seat's side of the wall (seat x " << seat_at.x << ")";
    }
  }
}

// Getting into a seat or out of it replaces the action the player was in:
// a spray in any phase is stopped for the viewers, a use whose wind-up the
// player was shown has its progress bar cleared; other actions end silently.
TEST(InteractSeatChange, AnActionTheSeatChangeCutsOffEndsForTheClients) {
  const auto on_foot = [](character::NormalAction action, std::uint8_t phase) {
    character::NormalState state = character::timed_state(action, 0.2);
    state.phase = phase;
    return state;
  };
  character::NormalState winding_up = on_foot(character::NormalAction::Using, character::phase::kPre);
  winding_up.use = character::UsingData{.stage = character::UseStage::Progress, .progress_sent_at = 3.0};
  character::NormalState not_yet_shown = on_foot(character::NormalAction::Using, character::phase::kPre);
  not_yet_shown.use = character::UsingData{.stage = character::UseStage::Progress};
  struct Case {
    const char* name;
    std::optional<character::NormalState> before_getting_in;  // none: seated, spraying, then getting out
    std::optional<character::TransportAction> seated_action;
    std::size_t stops;
    std::size_t cleared_bars;
  };
  const Case cases[] = {
      {"spray winding up", on_foot(character::NormalAction::Spraying, character::phase::kPre), {}, 1, 0},
      {"spraying", on_foot(character::NormalAction::Spraying, character::phase::kFire), {}, 1, 0},
      {"spray recovering", on_foot(character::NormalAction::Spraying, character::phase::kPost), {}, 1, 0},
      {"a use whose wind-up is shown", winding_up, {}, 0, 1},
      {"a use not shown yet", not_yet_shown, {}, 0, 0},
      {"punching", on_foot(character::NormalAction::Punching, character::phase::kFire), {}, 0, 0},
      {"getting out while spraying from the seat", {}, character::TransportAction::TransportSpraying, 1, 0},
      {"getting out while sitting", {}, character::TransportAction::TransportStay, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SeatWorld w;
    const Vehicle car = w.vehicle({51.0f, 50.0f}, kCarHull, kCarSeat);
    const ecs::Entity player = w.player({49.5f, 50.0f});
    if (c.before_getting_in) w.world.get_mut<character::CharacterComponent>(player)->state = *c.before_getting_in;
    w.request(player, car.seat);
    w.handlers_now();
    ASSERT_TRUE(w.seated(player));
    if (c.seated_action) {
      EXPECT_TRUE(w.told_viewers<protos::RPCPlayerStopSpraying>(player).empty());
      std::get<character::TransportState>(w.world.get_mut<character::CharacterComponent>(player)->state).action =
          *c.seated_action;
      w.request(player, car.seat);
      w.handlers_now();
      ASSERT_FALSE(w.seated(player));
    }

    const auto stops = w.told_viewers<protos::RPCPlayerStopSpraying>(player);
    ASSERT_EQ(stops.size(), c.stops);
    for (const auto& stop : stops) EXPECT_EQ(stop.id, w.id_of(player));
    const auto bars = w.told_player<protos::RPCActiveSlotProgress>(player);
    ASSERT_EQ(bars.size(), c.cleared_bars);
    for (const auto& bar : bars) {
      EXPECT_EQ(bar.progress, 0.0f);
      EXPECT_EQ(bar.speed, 0.0f);
    }
  }
}

}  // namespace interact_seat_change_cases
}  // namespace velmoran::modules::interact
