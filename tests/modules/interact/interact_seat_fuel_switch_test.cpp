// The seat, fuel, switch and unit handlers: what the search offers of seats,
// stations, switches and AI units, getting into a vehicle and out again,
// fuelling a station, flipping a switch and switching a unit between
// following and holding its post.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <optional>
#include <variant>
#include <vector>

#include "modules/consumer/settings.h"
#include "modules/interact/kinds.h"
#include "modules/interact/systems/interact_consumers.h"
#include "modules/interact/systems/interact_electric.h"
#include "modules/interact/systems/interact_input.h"
#include "modules/interact/systems/interact_search.h"
#include "modules/interact/systems/interact_switch_unit.h"
#include "modules/interact/systems/interact_transport.h"
#include "modules/network/protos/main.msg.h"
#include "modules/network/protos/rpc.msg.h"
#include "interact_world.h"

namespace velmoran::modules::interact {
namespace interact_seat_fuel_switch_cases {

using interaction::CharacterMountTransportEvent;
using interaction::InteractAccess;
using interaction::InteractKind;

using testing::kReach;
// Far enough from the 0 to 100 borders that the offsets used here stay on the map: beside(10.0f)
// is x = 40 and beside(-1.5f) is x = 28.5.
constexpr Vec2 kStandAt{30.0f, 30.0f};
// Shared by station() and the fuel given to players, so that a station's item_type and the held
// stacks match unless a test means them not to.
constexpr inventory::ItemType kFuel = inventory::item::Log;

// The test world with the four handler systems added. A test can drive them in two ways: press()
// and tick() go through input and search, while request() and handlers_now() hand a request
// straight to the handlers.
struct HandlerWorld : testing::InteractTestWorld {
  InteractTransportSystem seats;
  InteractConsumersSystem stations;
  InteractSwitchElectricStateSystem switches;
  SwitchAIUnitStateSystem units;
  // The place in the mount event channel up to which mounts() has read.
  ecs::ReaderId mounts_reader;
  ecs::Entity player;

  HandlerWorld() {
    // The map around the players: seats leave their riders inside it.
    world.insert_resource(tiled::WorldBorders{0.0f, 0.0f, 100.0f, 100.0f});
    ecs::ensure_access<InteractTransportSystem>(world);
    ecs::ensure_access<InteractConsumersSystem>(world);
    ecs::ensure_access<InteractSwitchElectricStateSystem>(world);
    ecs::ensure_access<SwitchAIUnitStateSystem>(world);
    // Registered before any request can be written, so mounts() also sees the first event a test
    // causes.
    mounts_reader = world.fetch_mut<ecs::EventChannel<CharacterMountTransportEvent>>().register_reader();
    player = make_player(kStandAt);
    // The handlers register their readers on the first run.
    handlers_now();
  }

  // One tick's interaction steps in schedule order; the tick's messages are
  // gone after it.
  void tick() {
    // The order matters. Input turns a press into a request for the target that an earlier search
    // stored, so a test runs search_now() before its first press. The search here still runs
    // before the handlers, so its label shows the state before the press took effect; tests search
    // again after tick() to see the new label.
    world.maintain();
    input.run(world);
    // Cleared once input has read them. Otherwise a second tick would find the first press still
    // in the list next to the new one.
    ecs::join(world.write<network::NetworkComponent>()).each([](network::NetworkComponent& n) { n.received.clear(); });
    search.run(world);
    handlers_now();
  }
  void search_now() { step(search); }
  // Runs the handlers without input or search. A request written with request() therefore reaches
  // them even if the search would not have offered that target, which the tests of dropped
  // requests rely on.
  void handlers_now() {
    world.maintain();
    seats.run(world);
    stations.run(world);
    switches.run(world);
    units.run(world);
  }
  // Writes the event as given: the kind need not fit the target, and nothing checks distance or
  // owner here. The request waits in the channel until the next handlers_now() or tick().
  void request(ecs::Entity who, ecs::Entity target, InteractKind kind) {
    world.fetch_mut<ecs::EventChannel<interaction::InteractRequestEvent>>().write({who, target, kind});
  }

  // Hides the base version, so each player made through this world also has the character, the
  // body and the inventory that the seat and fuel tests read back.
  ecs::Entity make_player(Vec2 at) {
    const ecs::Entity e = InteractTestWorld::make_player(at);
    world.insert(e, character::CharacterComponent{});
    world.insert(e, physics::new_physics_component());
    world.insert(e, inventory::new_player_inventory());
    return e;
  }
  // A seat of `mode` on a new vehicle.
  ecs::Entity seat(Vec2 at, transport::TransportSeatMode mode = transport::TransportSeatMode::Free) {
    // The seat and its vehicle are separate entities. The parent link set below is how a test gets
    // from the seat to the vehicle that the event for getting in names.
    const ecs::Entity vehicle = with_id(world.create_entity());
    const ecs::Entity e = interactable(at, InteractKind::Transport);
    transport::TransportSeatComponent record;
    record.mode = mode;
    world.insert(e, record);
    world.insert(e, hierarchy::ChildComponent{vehicle, {}});
    return e;
  }
  // The room left is max - count, and chunk caps what one request moves. Progress is left unset
  // even when count is above 0, so a set progress later shows that a handler wrote it.
  ecs::Entity station(Vec2 at, std::int32_t count, std::int32_t max, std::int32_t chunk = 5) {
    const ecs::Entity e = interactable(at, InteractKind::Consumer);
    consumer::ConsumerComponent record;
    record.item_count = count;
    record.item_count_max = max;
    record.consume_chunk = chunk;
    record.item_type = kFuel;
    world.insert(e, record);
    return e;
  }
  ecs::Entity electric_switch(Vec2 at, bool enabled) {
    const ecs::Entity e = interactable(at, InteractKind::ElectricSwitch);
    environment::ElectricalComponent part;
    // Written into the value field directly, which leaves the dirty and is_setted marks as the
    // component was built.
    part.enabled.value = enabled;
    // Starts cleared, so that finding it true after a request shows that the handler raised it.
    part.state_changed = false;
    world.insert(e, part);
    return e;
  }
  // An AI unit of `owner` standing at `at`, holding its post or following,
  // with its post at `post` (none: a unit without one).
  ecs::Entity unit(Vec2 at, ecs::Entity owner, bool holds, std::optional<Vec2> post) {
    // Owner access works together with the parent link below: the unit is offered to the player
    // that is its parent, not to whoever stands nearest.
    const ecs::Entity e = interactable(at, InteractKind::UnitState, InteractAccess::Owner);
    ai_unit::UnitBehaviorComponent behavior;
    behavior.hold_position = holds;
    world.insert(e, std::move(behavior));
    if (post) world.insert(e, InitialPositionComponent{*post});
    world.insert(e, hierarchy::ChildComponent{owner, {}});
    return e;
  }
  // Replaces whatever the slot held instead of adding to it. The index is not checked, so the slot
  // must exist in the player's grid.
  void hold(ecs::Entity who, inventory::ItemType kind, std::uint64_t count, std::size_t slot) {
    inventory::ItemInfo info;
    info.item_type = kind;
    info.stack = 100;
    world.get_mut<inventory::InventoryComponent>(who)->grid.slots[slot].stack = inventory::make_item_stack(info, count);
  }
  // Sums over the whole grid because the same kind can lie in several slots: 10 logs stored as 5
  // in slot 0 and 5 in slot 7 count as 10. Empty slots are skipped.
  std::uint64_t held(ecs::Entity who, inventory::ItemType kind) const {
    std::uint64_t total = 0;
    for (const auto& slot : world.get<inventory::InventoryComponent>(who)->grid.slots) {
      if (slot.stack && slot.stack->kind() == kind) total += slot.stack->count;
    }
    return total;
  }

  // The id stored by the last search, or none if that search had nothing to offer. It does not
  // follow later changes until the search runs again.
  std::optional<std::uint64_t> target() const {
    return world.get<interaction::InteractSearchComponent>(player)->current_target.value;
  }
  // Read it together with target(): where nothing is offered, the tests check the target alone and
  // leave the label open.
  std::uint8_t label() const {
    return world.get<interaction::InteractSearchComponent>(player)->current_interact_label.value;
  }
  // Only queues the message; it takes effect in the next tick(), on the target found by the search
  // before it.
  void press() {
    world.get_mut<network::NetworkComponent>(player)->received.push_back(
        protos::make_message(protos::InputInteract{}));
  }
  // Reading moves mounts_reader forward, so each call returns just the events written since the
  // last one. Tests also call it to throw away the events of their setup. The events are copied
  // out, so the result does not depend on the channel afterwards.
  std::vector<CharacterMountTransportEvent> mounts() {
    const auto span = world.fetch<ecs::EventChannel<CharacterMountTransportEvent>>().read(mounts_reader);
    return {span.begin(), span.end()};
  }
  // Either mark counts as seated, so a false result proves that both the driver component and the
  // transport state are gone. A player without the driver component must have a character, because
  // its state is read without a null check.
  bool seated(ecs::Entity who) const {
    return world.get<transport::TransportDriverComponent>(who) != nullptr ||
           std::holds_alternative<character::TransportState>(world.get<character::CharacterComponent>(who)->state);
  }
};

// A point d to the right of the player, or to the left when d is negative: beside(1.0f) is (31,
// 30). The size of d is thus the distance to the player at its starting place.
Vec2 beside(float d) { return {kStandAt.x + d, kStandAt.y}; }

bool is_finite_vec(Vec2 v) { return std::isfinite(v.x) && std::isfinite(v.y); }

// Seats are offered free or own, stations while they have room, switches
// always; the label follows the state.
TEST(InteractOfferSeatFuelSwitch, LabelsFollowTheTargetsState) {
  enum class Target { FreeSeat, OthersSeat, EmptyStation, BurningStation, FullStation, NoCapacity, SwitchOff, SwitchOn };
  struct Case {
    const char* name;
    Target target;
    std::optional<std::uint8_t> label;  // none: nothing offered
  };
  const Case cases[] = {
      {"a free seat", Target::FreeSeat, 6},
      {"a seat another player sits in", Target::OthersSeat, std::nullopt},
      {"an empty station", Target::EmptyStation, 8},
      {"a burning station with room", Target::BurningStation, 9},
      {"a full station", Target::FullStation, std::nullopt},
      {"a station without capacity", Target::NoCapacity, std::nullopt},
      {"a switch turned off", Target::SwitchOff, 11},
      {"a switch turned on", Target::SwitchOn, 12},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A new world for each case, so no target or occupant from one row can be offered in the next.
    HandlerWorld w;
    ecs::Entity e;
    switch (c.target) {
      case Target::FreeSeat: e = w.seat(beside(1.0f)); break;
      case Target::OthersSeat:
        e = w.seat(beside(1.0f));
        // Set directly, without a request. The occupant has to be a living entity, because a seat
        // whose occupant is gone counts as free again.
        w.world.get_mut<transport::TransportSeatComponent>(e)->occupant = w.make_player(beside(1.0f));
        break;
      case Target::EmptyStation: e = w.station(beside(1.0f), 0, 10); break;
      case Target::BurningStation: e = w.station(beside(1.0f), 4, 10); break;
      case Target::FullStation: e = w.station(beside(1.0f), 10, 10); break;
      case Target::NoCapacity: e = w.station(beside(1.0f), 0, 0); break;
      case Target::SwitchOff: e = w.electric_switch(beside(1.0f), false); break;
      case Target::SwitchOn: e = w.electric_switch(beside(1.0f), true); break;
    }
    w.search_now();
    if (c.label) {
      // The target is checked as well as the label, since a matching number alone would not show
      // which entity it came from.
      EXPECT_EQ(w.target(), w.id_of(e));
      EXPECT_EQ(w.label(), *c.label);
    } else {
      EXPECT_EQ(w.target(), std::nullopt);
    }
  }
}

// Once seated, a nearer station or switch is no longer offered: only the seat.
TEST(InteractOfferSeatFuelSwitch, ASeatedPlayerIsOfferedOnlyItsOwnSeat) {
  HandlerWorld w;
  const ecs::Entity seat = w.seat(beside(2.0f));
  w.station(beside(0.5f), 0, 10);
  w.electric_switch(beside(-0.5f), false);
  // Sent as a request instead of a press, so it does not matter that the station and the switch,
  // both at distance 0.5, are nearer than the seat at 2.
  w.request(w.player, seat, InteractKind::Transport);
  w.handlers_now();
  ASSERT_TRUE(w.seated(w.player));
  w.search_now();
  EXPECT_EQ(w.target(), w.id_of(seat));
  EXPECT_EQ(w.label(), 7);

  // The seat drove off beyond reach: nothing at all, though the others are near.
  w.world.get_mut<TransformComponent>(seat)->position.value = beside(10.0f);
  w.search_now();
  EXPECT_EQ(w.target(), std::nullopt);
}

// Through presses: in at a free seat, out after the vehicle moved, at the
// seat's new position plus the offset the player got in from.
TEST(InteractTransport, GetInThenOutByPressing) {
  HandlerWorld w;
  // The player at (30, 30) gets in at a seat at (31, 30). The stored offset is player minus seat,
  // (-1, 0), and the direction runs from player to seat, (1, 0).
  const ecs::Entity seat = w.seat(beside(1.0f), transport::TransportSeatMode::ShootForward);
  const ecs::Entity vehicle = w.world.get<hierarchy::ChildComponent>(seat)->parent;
  w.search_now();
  ASSERT_EQ(w.label(), 6);
  w.press();
  w.tick();

  const auto& record = *w.world.get<transport::TransportSeatComponent>(seat);
  EXPECT_EQ(record.occupant, w.player);
  EXPECT_EQ(record.mount_offset, (Vec2{-1.0f, 0.0f}));
  // This reference and the one to the character are kept and read again after getting out, so they
  // show the new values without another lookup.
  const auto& body = *w.world.get<physics::PhysicsComponent>(w.player);
  EXPECT_FALSE(body.enabled);
  EXPECT_TRUE(body.rebuild);
  EXPECT_NE(w.world.get<transport::TransportDriverComponent>(w.player), nullptr);
  const auto& character = *w.world.get<character::CharacterComponent>(w.player);
  // Points into the character's state variant, so it may be used only while the player is seated.
  // Getting out puts another state there and leaves this pointer dangling.
  const auto* state = std::get_if<character::TransportState>(&character.state);
  ASSERT_NE(state, nullptr);
  EXPECT_EQ(state->seat, seat);
  EXPECT_EQ(state->action, character::TransportAction::TransportStay);
  // The number stays at 3 while the player sits in this ShootForward seat and goes back to 0 on
  // getting out.
  EXPECT_EQ(character.transport.value, 3u);
  EXPECT_TRUE(character.transport.dirty);
  auto events = w.mounts();
  ASSERT_EQ(events.size(), 1u);
  EXPECT_EQ(events[0].character, w.player);
  // Getting in names the vehicle as the transport, while the event for getting out, checked
  // further down, names the seat itself. Code that reads these events has to handle both.
  EXPECT_EQ(events[0].transport, vehicle);
  EXPECT_EQ(events[0].direction, (Vec2{1.0f, 0.0f}));
  EXPECT_TRUE(events[0].mounted);
  w.search_now();
  EXPECT_EQ(w.label(), 7);

  // The vehicle drove on; the player (carried along) gets out.
  w.world.get_mut<TransformComponent>(seat)->position.value = beside(5.0f);
  w.world.get_mut<TransformComponent>(w.player)->position.value = beside(5.0f);
  // Cleared by hand, so that the later check proves getting out asked for a rebuild of its own and
  // did not just leave the first one standing.
  w.world.get_mut<physics::PhysicsComponent>(w.player)->rebuild = false;
  w.press();
  w.tick();

  EXPECT_EQ(w.world.get<transport::TransportSeatComponent>(seat)->occupant, std::nullopt);
  EXPECT_TRUE(body.enabled);
  EXPECT_TRUE(body.rebuild);
  EXPECT_FALSE(w.seated(w.player));
  EXPECT_EQ(character.transport.value, 0u);
  const auto& at = w.world.get<TransformComponent>(w.player)->position;
  // The seat is now at x = 35 and the stored offset is -1, so the player lands at x = 34, not at
  // the old place by the seat.
  EXPECT_EQ(at.value, beside(4.0f));
  EXPECT_TRUE(at.dirty);
  events = w.mounts();
  ASSERT_EQ(events.size(), 1u);
  EXPECT_EQ(events[0].character, w.player);
  EXPECT_EQ(events[0].transport, seat);
  // The same direction as on getting in: from the landing place (34, 30) towards the seat (35,
  // 30), not away from it.
  EXPECT_EQ(events[0].direction, (Vec2{1.0f, 0.0f}));
  EXPECT_FALSE(events[0].mounted);
  w.search_now();
  EXPECT_EQ(w.label(), 6);
}

// A player standing exactly on the seat gets in and out with a (0, 0)
// direction: a NaN here would reach the vehicle's push.
TEST(InteractTransport, ZeroLengthWayGivesZeroDirection) {
  HandlerWorld w;
  const ecs::Entity seat = w.seat(kStandAt);
  w.request(w.player, seat, InteractKind::Transport);
  w.handlers_now();
  // The same request again from the seated player means getting out. Both events are read together
  // afterwards, in the order they were written.
  w.request(w.player, seat, InteractKind::Transport);
  w.handlers_now();
  const auto events = w.mounts();
  ASSERT_EQ(events.size(), 2u);
  for (const auto& event : events) {
    EXPECT_TRUE(is_finite_vec(event.direction));
    EXPECT_EQ(event.direction, (Vec2{0.0f, 0.0f}));
  }
  EXPECT_TRUE(events[0].mounted);
  EXPECT_FALSE(events[1].mounted);
  EXPECT_EQ(w.world.get<TransformComponent>(w.player)->position.value, kStandAt);
}

// Dividing by the length works only if that length is finite and not zero. The rows cover steps
// where squaring the parts as floats would lose the length, and steps that have no direction at
// all.
TEST(InteractTransport, DirectionIsAUnitVectorOrZero) {
  struct Case {
    const char* name;
    Vec2 from;
    Vec2 to;
    Vec2 direction;
  };
  const float nan = std::nanf("");
  // The square, 1e-40, lies below the smallest normal float and keeps only about 16 bits, so a
  // length taken from it is less exact than the tolerance of 1e-6 asks for.
  const float small = 1e-20f;  // its square is a denormal
  // With a square of 0 this step would look like standing still, yet the expected direction is the
  // full diagonal. At the other end, 3e30 and 4e30 have squares too large for a float, though
  // their length, 5e30, fits.
  const float tiny = 1e-44f;   // a denormal; its square is 0
  const Case cases[] = {
      {"3-4-5", {0.0f, 0.0f}, {3.0f, 4.0f}, {0.6f, 0.8f}},
      {"the same point", {5.0f, 5.0f}, {5.0f, 5.0f}, {0.0f, 0.0f}},
      {"a small step", {0.0f, 0.0f}, {0.0f, -small}, {0.0f, -1.0f}},
      {"a denormal step", {0.0f, 0.0f}, {tiny, tiny}, {0.70710678f, 0.70710678f}},
      {"a step whose square overflows", {-3e30f, 0.0f}, {0.0f, 4e30f}, {0.6f, 0.8f}},
      {"an infinite step", {0.0f, 0.0f}, {std::numeric_limits<float>::infinity(), 0.0f}, {0.0f, 0.0f}},
      {"a NaN position", {nan, 0.0f}, {1.0f, 0.0f}, {0.0f, 0.0f}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const Vec2 d = direction_between(c.from, c.to);
    // EXPECT_NEAR fails on NaN, because a comparison with NaN is never true, so these two lines
    // also prove that the result is a number.
    EXPECT_NEAR(d.x, c.direction.x, 1e-6f);
    EXPECT_NEAR(d.y, c.direction.y, 1e-6f);
  }
}

// Requests the handler must drop leave seat and player as they were.
TEST(InteractTransport, DropsRequestsItCannotServe) {
  enum class Problem { SeatTaken, SeatedElsewhere, PlayerDead, SeatGone, NoCharacter, NotASeatRequest };
  struct Case {
    const char* name;
    Problem problem;
  };
  const Case cases[] = {
      {"the seat is taken", Problem::SeatTaken},
      {"the player sits in another seat", Problem::SeatedElsewhere},
      {"the player is dead", Problem::PlayerDead},
      {"the seat is gone", Problem::SeatGone},
      {"the player has no character", Problem::NoCharacter},
      {"a request of another kind", Problem::NotASeatRequest},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    HandlerWorld w;
    const ecs::Entity seat = w.seat(beside(1.0f));
    InteractKind kind = InteractKind::Transport;
    switch (c.problem) {
      case Problem::SeatTaken:
        w.world.get_mut<transport::TransportSeatComponent>(seat)->occupant = w.make_player(beside(1.0f));
        break;
      case Problem::SeatedElsewhere: {
        const ecs::Entity other = w.seat(beside(-1.0f));
        w.request(w.player, other, InteractKind::Transport);
        w.handlers_now();
        // Drops the event of getting into the other seat; otherwise the check for no events below
        // would fail on the setup.
        w.mounts();
        break;
      }
      case Problem::PlayerDead: w.world.get_mut<health::HealthComponent>(w.player)->health.value = 0.0f; break;
      case Problem::SeatGone: w.world.delete_entity(seat); break;
      // The body stays in place, so the checks on the physics component still work for this row.
      case Problem::NoCharacter: w.world.remove<character::CharacterComponent>(w.player); break;
      case Problem::NotASeatRequest: kind = InteractKind::Door; break;
    }
    // This is the one case in which the player rightly still has a driver component and a disabled
    // body, left from the first seat.
    const bool was_seated = c.problem == Problem::SeatedElsewhere;
    w.request(w.player, seat, kind);
    w.handlers_now();
    EXPECT_TRUE(w.mounts().empty());
    // In the row where the seat was deleted there is no record to look at.
    if (w.world.is_alive(seat)) {
      EXPECT_NE(w.world.get<transport::TransportSeatComponent>(seat)->occupant, w.player);
    }
    EXPECT_EQ(w.world.get<transport::TransportDriverComponent>(w.player) != nullptr, was_seated);
    EXPECT_EQ(w.world.get<physics::PhysicsComponent>(w.player)->enabled, !was_seated);
  }
}

// Two players after one seat in one tick: the first gets it.
TEST(InteractTransport, OneSeatOneOccupant) {
  HandlerWorld w;
  const ecs::Entity seat = w.seat(beside(1.0f));
  const ecs::Entity second = w.make_player(beside(2.0f));
  // Both requests are waiting when the handlers run, so the second must be checked against the
  // occupant that the first one has just set. The order of writing decides who wins.
  w.request(w.player, seat, InteractKind::Transport);
  w.request(second, seat, InteractKind::Transport);
  w.handlers_now();
  EXPECT_EQ(w.world.get<transport::TransportSeatComponent>(seat)->occupant, w.player);
  EXPECT_FALSE(w.seated(second));
  EXPECT_EQ(w.mounts().size(), 1u);
}

// A player who left while seated frees the seat: it is offered again and
// another player gets in.
TEST(InteractTransport, AGoneOccupantFreesTheSeat) {
  HandlerWorld w;
  const ecs::Entity seat = w.seat(beside(1.0f));
  const ecs::Entity left = w.make_player(beside(1.0f));
  w.request(left, seat, InteractKind::Transport);
  w.handlers_now();
  ASSERT_EQ(w.world.get<transport::TransportSeatComponent>(seat)->occupant, left);
  // The test does not clear the seat's occupant itself. Both the offer and getting in have to
  // notice that the stored entity is no longer alive.
  w.world.delete_entity(left);

  w.search_now();
  EXPECT_EQ(w.target(), w.id_of(seat));
  EXPECT_EQ(w.label(), 6);
  w.press();
  w.tick();
  EXPECT_EQ(w.world.get<transport::TransportSeatComponent>(seat)->occupant, w.player);
  EXPECT_TRUE(w.seated(w.player));
}

// Fuelling moves min(chunk, room, held); none held is answered with the fuel's kind.
TEST(InteractConsumers, FuelTakesTheLeastOfChunkRoomAndHeld) {
  // Row one as an example: the chunk is 5, the room 10 - 7 = 3 and 10 are held, so 3 move. The
  // station ends at 10 and the player keeps 7. A negative chunk must count as 0 and not put fuel
  // back into the inventory.
  struct Case {
    const char* name;
    std::int32_t chunk, count, max;
    std::uint64_t held;
    std::int32_t taken;
    bool notice;
  };
  const Case cases[] = {
      {"chunk 5, room 3", 5, 7, 10, 10, 3, false},
      {"chunk 5, room 10, 20 held", 5, 0, 10, 20, 5, false},
      {"chunk 5, room 10, 2 held", 5, 0, 10, 2, 2, false},
      {"none held", 5, 0, 10, 0, 0, true},
      {"full", 5, 10, 10, 4, 0, false},
      {"chunk 0", 0, 0, 10, 4, 0, false},
      {"negative chunk", -3, 0, 10, 4, 0, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    HandlerWorld w;
    const ecs::Entity station = w.station(beside(1.0f), c.count, c.max, c.chunk);
    // Fuel split over two slots, and an item of another kind that is never taken.
    if (c.held > 0) w.hold(w.player, kFuel, c.held - c.held / 2, 0);
    // With 2 held, each slot has 1 and the handler must empty both. The sword stack lies in slot
    // 3, between the two fuel slots, so the handler has to pass over it.
    if (c.held / 2 > 0) w.hold(w.player, kFuel, c.held / 2, 7);
    w.hold(w.player, inventory::item::Sword, 3, 3);
    w.request(w.player, station, InteractKind::Consumer);
    w.handlers_now();

    const auto& record = *w.world.get<consumer::ConsumerComponent>(station);
    EXPECT_EQ(record.item_count, c.count + c.taken);
    EXPECT_EQ(w.held(w.player, kFuel), c.held - static_cast<std::uint64_t>(c.taken));
    EXPECT_EQ(w.held(w.player, inventory::item::Sword), 3u);
    if (c.taken > 0) {
      // The share of the new count, so 5 of 10 gives 0.5. Both sides are cast first, since
      // whole-number division would give 0 until the station is full.
      EXPECT_FLOAT_EQ(record.progress.value, static_cast<float>(c.count + c.taken) / static_cast<float>(c.max));
      EXPECT_TRUE(record.progress.dirty);
      EXPECT_TRUE(record.progress.is_setted);
    } else {
      // station() leaves progress unset, so this shows that a request which moved nothing did not
      // write it either.
      EXPECT_FALSE(record.progress.is_setted);
    }
    const auto& outgoing = w.world.get<network::NetworkComponent>(w.player)->outgoing;
    // The notice is for a player with no fuel at all. A full station or a chunk of 0 stays silent
    // when the player does hold fuel.
    if (c.notice) {
      ASSERT_EQ(outgoing.size(), 1u);
      const auto* notice = outgoing[0].as<protos::RPCNotEnoughItem>();
      ASSERT_NE(notice, nullptr);
      EXPECT_EQ(notice->item_type, kFuel);
    } else {
      EXPECT_TRUE(outgoing.empty());
    }
  }
}

// A press at an empty station fills it, and the search then shows it burning.
TEST(InteractConsumers, APressFuelsAndRelabels) {
  HandlerWorld w;
  const ecs::Entity station = w.station(beside(1.0f), 0, 10, 4);
  w.hold(w.player, kFuel, 6, 0);
  w.search_now();
  ASSERT_EQ(w.label(), 8);
  w.press();
  w.tick();
  // The least of chunk 4, room 10 and 6 held is 4, which leaves the player 2.
  EXPECT_EQ(w.world.get<consumer::ConsumerComponent>(station)->item_count, 4);
  EXPECT_EQ(w.held(w.player, kFuel), 2u);
  w.search_now();
  EXPECT_EQ(w.label(), 9);
}

TEST(InteractElectric, EachSwitchRequestFlipsEnabled) {
  HandlerWorld w;
  const ecs::Entity lever = w.electric_switch(beside(1.0f), true);
  // Has the switch kind but no electrical part, so the kind of a target alone does not prove that
  // the component exists.
  const ecs::Entity plain = w.interactable(beside(-1.0f), InteractKind::ElectricSwitch);
  const auto& part = *w.world.get<environment::ElectricalComponent>(lever);

  w.request(w.player, lever, InteractKind::ElectricSwitch);
  w.request(w.player, plain, InteractKind::ElectricSwitch);  // no electrical part: ignored
  w.request(w.player, lever, InteractKind::Door);            // not a switch request
  w.handlers_now();
  // One flip turns true into false. Had the door request flipped the lever too, the two flips
  // would cancel out and this would fail.
  EXPECT_FALSE(part.enabled.value);
  EXPECT_TRUE(part.enabled.dirty);
  EXPECT_TRUE(part.enabled.is_setted);
  EXPECT_TRUE(part.state_changed);

  // Cleared again so that the second flip has to raise it anew.
  w.world.get_mut<environment::ElectricalComponent>(lever)->state_changed = false;
  w.search_now();
  EXPECT_EQ(w.label(), 11);
  w.press();
  w.tick();
  EXPECT_TRUE(part.enabled.value);
  EXPECT_TRUE(part.state_changed);
  w.search_now();
  EXPECT_EQ(w.label(), 12);
}

// A unit is offered to the player it belongs to (access 1) and to nobody
// else, even right beside it: following shows 1, holding its post 2.
TEST(InteractOfferUnit, AUnitIsOfferedToItsOwnerOnlyAsFollowingOrHolding) {
  enum class Target { Following, Holding, OthersUnit, NoUnitRecord };
  struct Case {
    const char* name;
    Target target;
    std::optional<std::uint8_t> to_player;  // none: nothing offered
    std::optional<std::uint8_t> to_other;
  };
  const Case cases[] = {
      {"the player's unit following it", Target::Following, 1, std::nullopt},
      {"the player's unit guarding its post", Target::Holding, 2, std::nullopt},
      {"the other player's guarding unit", Target::OthersUnit, std::nullopt, 2},
      {"an entity of the unit kind that is no unit", Target::NoUnitRecord, std::nullopt, std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    HandlerWorld w;
    // Stands 0.5 from the unit while the player stands 1 away, so a unit offered to the player
    // alone cannot have been chosen by distance.
    const ecs::Entity other = w.make_player(beside(1.5f));
    ecs::Entity e;
    switch (c.target) {
      case Target::Following: e = w.unit(beside(1.0f), w.player, false, beside(5.0f)); break;
      case Target::Holding: e = w.unit(beside(1.0f), w.player, true, beside(5.0f)); break;
      case Target::OthersUnit: e = w.unit(beside(1.0f), other, true, beside(5.0f)); break;
      case Target::NoUnitRecord:
        e = w.unit(beside(1.0f), w.player, true, beside(5.0f));
        // Owner, access and kind remain; just the behavior is missing, and that must be enough to
        // offer nothing.
        w.world.remove<ai_unit::UnitBehaviorComponent>(e);
        break;
    }
    w.search_now();
    // One search run serves both players, so each row checks in the same world who is offered the
    // unit and who is not.
    for (const auto& [who, label] : {std::pair{w.player, c.to_player}, std::pair{other, c.to_other}}) {
      const auto& search = *w.world.get<interaction::InteractSearchComponent>(who);
      if (label) {
        EXPECT_EQ(search.current_target.value, w.id_of(e));
        EXPECT_EQ(search.current_interact_label.value, *label);
      } else {
        EXPECT_EQ(search.current_target.value, std::nullopt);
      }
    }
  }
}

// Each unit-state request flips whether the unit holds its post and makes
// the spot it stands on its post; a unit without a post only flips; requests
// of another kind, and targets that are no unit, change nothing. Nobody is
// answered.
TEST(InteractSwitchUnit, ARequestFlipsTheUnitAndMovesItsPostToWhereItStands) {
  enum class Target { Following, Holding, WithoutPost, OtherKindRequest, NotAUnit };
  struct Case {
    const char* name;
    Target target;
    bool holds_after;
    std::optional<Vec2> post_after;  // none: no post at all
  };
  const Vec2 stands = beside(1.0f);
  // Well away from where the unit stands, so a moved post cannot be mistaken for one left alone.
  const Vec2 post = {50.0f, 70.0f};
  const Case cases[] = {
      {"a following unit starts guarding where it stands", Target::Following, true, stands},
      {"a guard follows again, its post moved to where it stands", Target::Holding, false, stands},
      {"a unit without a post only flips", Target::WithoutPost, true, std::nullopt},
      {"a door request on a unit", Target::OtherKindRequest, false, post},
      {"a unit-state request on a switch", Target::NotAUnit, false, std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    HandlerWorld w;
    ecs::Entity e;
    InteractKind kind = InteractKind::UnitState;
    switch (c.target) {
      case Target::Following: e = w.unit(stands, w.player, false, post); break;
      case Target::Holding: e = w.unit(stands, w.player, true, post); break;
      case Target::WithoutPost: e = w.unit(stands, w.player, false, std::nullopt); break;
      case Target::OtherKindRequest:
        e = w.unit(stands, w.player, false, post);
        kind = InteractKind::Door;
        break;
      case Target::NotAUnit: e = w.electric_switch(stands, false); break;
    }
    w.request(w.player, e, kind);
    w.handlers_now();

    if (const auto* behavior = w.world.get<ai_unit::UnitBehaviorComponent>(e)) {
      EXPECT_EQ(behavior->hold_position, c.holds_after);
    } else {
      // Only the switch may lack a behavior here. For the other rows, landing in this branch means
      // the handler lost the component, and the check fails.
      EXPECT_EQ(c.target, Target::NotAUnit);
      EXPECT_FALSE(w.world.get<environment::ElectricalComponent>(e)->enabled.value);
    }
    const auto* home = w.world.get<InitialPositionComponent>(e);
    // Checks first that a post exists exactly where one is expected, so the handler must not give
    // one to a unit that had none.
    EXPECT_EQ(home != nullptr, c.post_after.has_value());
    if (home != nullptr && c.post_after) {
      EXPECT_EQ(home->position, *c.post_after);
    }
    EXPECT_TRUE(w.world.get<network::NetworkComponent>(w.player)->outgoing.empty());
  }
}

// Through presses: the owner's guard is offered as holding; a press makes
// it follow (relabelled), and after it walked on a second press makes it
// guard the new spot.
TEST(InteractSwitchUnit, PressesSwitchAGuardToFollowingAndBackToANewPost) {
  HandlerWorld w;
  const ecs::Entity guard = w.unit(beside(1.0f), w.player, true, Vec2{0.0f, 0.0f});
  const auto& behavior = *w.world.get<ai_unit::UnitBehaviorComponent>(guard);
  w.search_now();
  ASSERT_EQ(w.target(), w.id_of(guard));
  ASSERT_EQ(w.label(), 2);
  w.press();
  w.tick();
  EXPECT_FALSE(behavior.hold_position);
  // The post moves on the switch to following as well, from (0, 0) to where the guard stands, not
  // just when it starts to hold.
  EXPECT_EQ(w.world.get<InitialPositionComponent>(guard)->position, beside(1.0f));
  w.search_now();
  EXPECT_EQ(w.label(), 1);

  // The guard walks to the player's other side, still close by. The press acts on the target from
  // the search just before, and the new post must be the spot at the time of the press.
  w.world.get_mut<TransformComponent>(guard)->position.value = beside(-1.5f);
  w.press();
  w.tick();
  EXPECT_TRUE(behavior.hold_position);
  EXPECT_EQ(w.world.get<InitialPositionComponent>(guard)->position, beside(-1.5f));
  w.search_now();
  EXPECT_EQ(w.label(), 2);
}

// The names are compared with the systems' own constants, so renaming a system without its row in
// the kind table fails here. Each of the four kinds must have a row, since the pointer is used
// without a check.
TEST(InteractKinds, SeatFuelAndSwitchRowsNameTheirHandlers) {
  EXPECT_EQ(kind_row(InteractKind::Transport)->handler, InteractTransportSystem::name);
  EXPECT_EQ(kind_row(InteractKind::Consumer)->handler, InteractConsumersSystem::name);
  EXPECT_EQ(kind_row(InteractKind::ElectricSwitch)->handler, InteractSwitchElectricStateSystem::name);
  EXPECT_EQ(kind_row(InteractKind::UnitState)->handler, SwitchAIUnitStateSystem::name);
}

}  // namespace interact_seat_fuel_switch_cases
}  // namespace velmoran::modules::interact
