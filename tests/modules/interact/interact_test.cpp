// The interaction search, the interaction input and the door handler: who is
// offered what, which presses become requests, and how a door toggles.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "modules/interact/kinds.h"
#include "modules/interact/requests.h"
#include "modules/interact/systems/interact_door.h"
#include "modules/interact/systems/interact_input.h"
#include "modules/interact/systems/interact_search.h"
#include "interact_world.h"
#include "modules/network/protos/main.msg.h"
#include "modules/network/protos/rpc.msg.h"
#include "support/memory_log_capture.h"

namespace velmoran::modules::interact {
namespace interact_cases {

using interaction::InteractAccess;
using interaction::InteractKind;

constexpr float kRadius = testing::kReach;
constexpr Vec2 kPlayerAt{30.0f, 30.0f};

struct InteractWorld : testing::InteractTestWorld {
  InteractDoorSystem doors;
  ecs::ReaderId requests_reader;
  ecs::Entity player;

  InteractWorld() {
    ecs::ensure_access<InteractDoorSystem>(world);
    requests_reader = world.fetch_mut<ecs::EventChannel<interaction::InteractRequestEvent>>().register_reader();
    player = make_player(kPlayerAt);
  }

  // Each step runs after a maintenance, as in a tick: joins see new
  // entities and deleted ones are dead.
  void search_now() { step(search); }
  void input_now() { step(input); }
  void doors_now() { step(doors); }

  ecs::Entity door(Vec2 at, InteractAccess access = InteractAccess::Anyone, bool with_body = true) {
    const ecs::Entity e = interactable(at, InteractKind::Door, access);
    world.insert(e, interaction::DoorComponent{});
    if (with_body) world.insert(e, physics::new_physics_component());
    return e;
  }
  void child_of(ecs::Entity e, ecs::Entity parent) { world.insert(e, hierarchy::ChildComponent{parent, {}}); }
  void same_team(ecs::Entity a, ecs::Entity b) {
    auto& teams = world.fetch_mut<teams::TeamManager>();
    teams.member_to_team[id_of(a)] = 7;
    teams.member_to_team[id_of(b)] = 7;
    teams.members[7] = {id_of(a), id_of(b)};
  }
  ecs::Entity seat(ecs::Entity who) {
    const ecs::Entity seat = interactable(world.get<TransformComponent>(who)->position.value, InteractKind::Transport);
    transport::TransportSeatComponent record;
    record.occupant = who;
    world.insert(seat, record);
    world.insert(who, transport::TransportDriverComponent{});
    return seat;
  }

  std::optional<std::uint64_t> target() const {
    return world.get<interaction::InteractSearchComponent>(player)->current_target.value;
  }
  std::uint8_t label() const {
    return world.get<interaction::InteractSearchComponent>(player)->current_interact_label.value;
  }

  void press(std::uint64_t claimed_id = 0) {
    protos::InputInteract message;
    message.id = claimed_id;
    world.get_mut<network::NetworkComponent>(player)->received.push_back(protos::make_message(std::move(message)));
  }
  std::vector<interaction::InteractRequestEvent> requests() {
    const auto span = world.fetch<ecs::EventChannel<interaction::InteractRequestEvent>>().read(requests_reader);
    return {span.begin(), span.end()};
  }
  std::vector<std::uint64_t> interact_notices() {
    std::vector<std::uint64_t> ids;
    for (const auto& item : world.fetch<network::NetworkBroadcastQueue>().items) {
      const auto* message = std::get_if<network::AnyMessage>(&item.payload);
      const auto* to = std::get_if<network::BroadcastToViewers>(&item.recipients);
      if (message == nullptr || to == nullptr || to->entity != player) continue;
      if (const auto* notice = message->as<protos::RPCPlayerInteract>()) ids.push_back(notice->id);
    }
    return ids;
  }
};

Vec2 east_of_player(float d) { return {kPlayerAt.x + d, kPlayerAt.y}; }

// What the search offers for one door placed at a distance from the player,
// with its access, relation to the player and state.
TEST(InteractSearch, OffersOnlyDoorsThePlayerMayUseStrictlyInsideTheRadius) {
  enum class Relation { None, ChildOfPlayer, ChildOfTeammate, ChildOfStranger };
  struct Case {
    const char* name;
    float distance;
    InteractAccess access;
    Relation relation;
    bool enabled;
    bool opened;
    std::optional<std::uint8_t> label;  // none: nothing offered
  };
  const Case cases[] = {
      {"just inside the radius", 2.49f, InteractAccess::Anyone, Relation::None, true, false, 3},
      {"exactly at the radius", kRadius, InteractAccess::Anyone, Relation::None, true, false, std::nullopt},
      {"an open door", 1.0f, InteractAccess::Anyone, Relation::None, true, true, 4},
      {"disabled", 1.0f, InteractAccess::Anyone, Relation::None, false, false, std::nullopt},
      {"access 1, the player's own", 1.0f, InteractAccess::Owner, Relation::ChildOfPlayer, true, false, 3},
      {"access 1, a teammate's", 1.0f, InteractAccess::Owner, Relation::ChildOfTeammate, true, false, std::nullopt},
      {"access 1, nobody's", 1.0f, InteractAccess::Owner, Relation::None, true, false, std::nullopt},
      {"access 2, the player's own", 1.0f, InteractAccess::Related, Relation::ChildOfPlayer, true, false, 3},
      {"access 2, a teammate's", 1.0f, InteractAccess::Related, Relation::ChildOfTeammate, true, false, 3},
      {"access 2, a stranger's", 1.0f, InteractAccess::Related, Relation::ChildOfStranger, true, false, std::nullopt},
      {"access 0, a stranger's", 1.0f, InteractAccess::Anyone, Relation::ChildOfStranger, true, false, 3},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    InteractWorld w;
    const ecs::Entity door = w.door(east_of_player(c.distance), c.access);
    w.world.get_mut<interaction::InteractComponent>(door)->enabled = c.enabled ? 1 : 0;
    w.world.get_mut<interaction::DoorComponent>(door)->is_opened.value = c.opened;
    const ecs::Entity teammate = w.make_player({0.0f, 0.0f});
    const ecs::Entity stranger = w.make_player({0.0f, 0.0f});
    w.same_team(w.player, teammate);
    if (c.relation == Relation::ChildOfPlayer) w.child_of(door, w.player);
    if (c.relation == Relation::ChildOfTeammate) w.child_of(door, teammate);
    if (c.relation == Relation::ChildOfStranger) w.child_of(door, stranger);

    w.search_now();
    if (c.label) {
      EXPECT_EQ(w.target(), w.id_of(door));
      EXPECT_EQ(w.label(), *c.label);
    } else {
      EXPECT_EQ(w.target(), std::nullopt);
      EXPECT_EQ(w.label(), 0);
    }
  }
}

TEST(InteractSearch, NearestWinsAndTiesKeepQueryOrder) {
  InteractWorld w;
  const ecs::Entity far = w.door(east_of_player(2.0f));
  const ecs::Entity near = w.door(east_of_player(-1.0f));
  w.search_now();
  EXPECT_EQ(w.target(), w.id_of(near));
  EXPECT_NE(w.target(), w.id_of(far));

  InteractWorld tie;
  const ecs::Entity first = tie.door(east_of_player(1.0f));
  tie.door(east_of_player(-1.0f));
  tie.search_now();
  EXPECT_EQ(tie.target(), tie.id_of(first));
}

// The search reads only the chunks its reach touches; a door just across a
// chunk edge or corner is still found, and ties between chunks go to the
// first chunk in query order (x, then y), whatever the creation order.
TEST(InteractSearch, ReachCrossesChunkEdgesAndTiesFollowChunkOrder) {
  struct Case {
    const char* what;
    Vec2 player;
    std::vector<Vec2> doors;  // created in this order
    int expected;             // index into doors, -1 for none
  };
  const Case cases[] = {
      {"across an edge", {39.5f, 30.0f}, {{41.5f, 30.0f}}, 0},
      {"across a corner", {39.5f, 39.5f}, {{41.0f, 41.0f}}, 0},
      {"nearer across the edge", {39.5f, 30.0f}, {{37.5f, 30.0f}, {40.5f, 30.0f}}, 1},
      {"tie: lower x chunk first", {40.0f, 30.0f}, {{41.0f, 30.0f}, {39.0f, 30.0f}}, 1},
      {"tie: lower y chunk first", {30.0f, 40.0f}, {{30.0f, 41.0f}, {30.0f, 39.0f}}, 1},
      {"just out of reach across the edge", {39.5f, 30.0f}, {{42.0f, 30.0f}}, -1},
  };
  for (const auto& c : cases) {
    InteractWorld w;
    w.world.get_mut<TransformComponent>(w.player)->position.set(c.player);
    std::vector<ecs::Entity> doors;
    for (const Vec2 at : c.doors) doors.push_back(w.door(at));
    w.search_now();
    if (c.expected < 0) {
      EXPECT_EQ(w.target(), std::nullopt) << c.what;
    } else {
      EXPECT_EQ(w.target(), w.id_of(doors[static_cast<std::size_t>(c.expected)])) << c.what;
    }
  }
}

// A door that died stays in the hash until the hash's next refresh; when its
// index already serves a new entity standing nearer, the old entry is still
// refused and the farther live door is offered.
TEST(InteractSearch, AStaleHashEntryIsNotOffered) {
  InteractWorld w;
  const ecs::Entity gone = w.door(east_of_player(0.5f));
  const ecs::Entity far = w.door(east_of_player(2.0f));
  w.world.delete_entity(gone);
  w.world.maintain();
  const ecs::Entity reused = w.world.create_entity();
  ASSERT_EQ(reused.index, gone.index);
  w.world.insert(reused, TransformComponent(east_of_player(0.5f), 0.0f));
  w.search_now();
  EXPECT_EQ(w.target(), w.id_of(far));
}

// Kinds without a handler, a door without a body and a dead player get
// nothing, even with a usable door right beside them; a seated player gets
// its seat and not the nearer door.
TEST(InteractSearch, OffersNothingItCannotServe) {
  {
    SCOPED_TRACE("a slot machine: its handler is not built");
    InteractWorld w;
    w.interactable(east_of_player(0.5f), InteractKind::SlotMachine);
    w.search_now();
    EXPECT_EQ(w.target(), std::nullopt);
  }
  {
    SCOPED_TRACE("a door without a body");
    InteractWorld w;
    w.door(east_of_player(0.5f), InteractAccess::Anyone, false);
    w.search_now();
    EXPECT_EQ(w.target(), std::nullopt);
  }
  {
    SCOPED_TRACE("a dead player keeps no target");
    InteractWorld w;
    w.door(east_of_player(0.5f));
    w.search_now();
    ASSERT_TRUE(w.target().has_value());
    w.world.get_mut<health::HealthComponent>(w.player)->health.value = 0.0f;
    w.search_now();
    EXPECT_EQ(w.target(), std::nullopt);
  }
  {
    SCOPED_TRACE("a seated player is offered only its seat");
    InteractWorld w;
    w.door(east_of_player(0.5f));
    const ecs::Entity seat = w.seat(w.player);
    w.search_now();
    EXPECT_EQ(w.target(), w.id_of(seat));
    EXPECT_EQ(w.label(), 7);
  }
}

TEST(InteractSearch, FlagsRiseOnlyOnChange) {
  InteractWorld w;
  const ecs::Entity door = w.door(east_of_player(1.0f));
  w.search_now();
  auto* search = w.world.get_mut<interaction::InteractSearchComponent>(w.player);
  EXPECT_TRUE(search->current_target.dirty);
  EXPECT_TRUE(search->current_interact_label.dirty);
  search->current_target.dirty = false;
  search->current_interact_label.dirty = false;

  w.search_now();
  EXPECT_FALSE(search->current_target.dirty);
  EXPECT_FALSE(search->current_interact_label.dirty);

  w.world.get_mut<interaction::DoorComponent>(door)->is_opened.value = true;
  w.search_now();
  EXPECT_FALSE(search->current_target.dirty);
  EXPECT_TRUE(search->current_interact_label.dirty);
  EXPECT_EQ(w.label(), 4);
}

// The input tests the target the last search chose, as it is now, for the
// tick's first press.
TEST(InteractInput, RetestsTheTickOldTargetPerPress) {
  enum class Change { None, PlayerDied, TargetDied, TargetLeftReach, TargetRefuses, TargetDisabled };
  struct Case {
    const char* name;
    Change change;
    int presses;
    std::size_t requests;
  };
  const Case cases[] = {
      {"a press", Change::None, 1, 1},
      {"no press", Change::None, 0, 0},
      {"twenty presses in one tick: only the first is taken", Change::None, 20, 1},
      {"the player died", Change::PlayerDied, 1, 0},
      {"the target died", Change::TargetDied, 1, 0},
      {"the target left reach", Change::TargetLeftReach, 1, 0},
      {"the target now refuses the player", Change::TargetRefuses, 1, 0},
      {"the target was disabled", Change::TargetDisabled, 1, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    InteractWorld w;
    const ecs::Entity door = w.door(east_of_player(1.0f));
    const ecs::Entity other = w.door(east_of_player(-2.0f));
    w.search_now();
    ASSERT_EQ(w.target(), w.id_of(door));
    switch (c.change) {
      case Change::None: break;
      case Change::PlayerDied:
        w.world.get_mut<health::HealthComponent>(w.player)->health.value = 0.0f;
        break;
      case Change::TargetDied: w.world.delete_entity(door); break;
      case Change::TargetLeftReach:
        w.world.get_mut<TransformComponent>(door)->position.value = east_of_player(kRadius);
        break;
      case Change::TargetRefuses:
        w.world.get_mut<interaction::InteractComponent>(door)->access = InteractAccess::Owner;
        break;
      case Change::TargetDisabled: w.world.get_mut<interaction::InteractComponent>(door)->enabled = 0; break;
    }
    // The id the client names is not read.
    for (int i = 0; i < c.presses; ++i) w.press(w.id_of(other));
    w.input_now();

    const auto requests = w.requests();
    ASSERT_EQ(requests.size(), c.requests);
    for (const auto& request : requests) {
      EXPECT_EQ(request.player, w.player);
      EXPECT_EQ(request.target, door);
      EXPECT_EQ(request.kind, InteractKind::Door);
    }
    EXPECT_EQ(w.interact_notices(), std::vector<std::uint64_t>(c.requests, w.id_of(w.player)));
  }
}

TEST(InteractInput, ASeatedPlayerReachesNothingButItsSeat) {
  InteractWorld w;
  const ecs::Entity door = w.door(east_of_player(1.0f));
  w.search_now();
  ASSERT_EQ(w.target(), w.id_of(door));
  w.seat(w.player);  // got in after the search
  w.press();
  w.input_now();
  EXPECT_TRUE(w.requests().empty());
  EXPECT_TRUE(w.interact_notices().empty());
}

TEST(InteractDoor, ToggleFollowsEachDoorRequest) {
  InteractWorld w;
  const ecs::Entity door = w.door(east_of_player(1.0f));
  const ecs::Entity bodiless = w.door(east_of_player(-1.0f), InteractAccess::Anyone, false);
  auto& channel = w.world.fetch_mut<ecs::EventChannel<interaction::InteractRequestEvent>>();
  w.doors_now();  // registers its reader

  const auto door_state = [&] {
    const auto& record = *w.world.get<interaction::DoorComponent>(door);
    const auto& body = *w.world.get<physics::PhysicsComponent>(door);
    EXPECT_EQ(body.is_sensor, record.is_opened.value);
    return record.is_opened.value;
  };
  channel.write({w.player, door, InteractKind::Door});
  channel.write({w.player, bodiless, InteractKind::Door});
  channel.write({w.player, door, InteractKind::Chest});  // not a door request
  w.doors_now();
  EXPECT_TRUE(door_state());
  const auto& record = *w.world.get<interaction::DoorComponent>(door);
  EXPECT_TRUE(record.is_opened.dirty);
  EXPECT_TRUE(record.is_opened.is_setted);
  EXPECT_TRUE(w.world.get<physics::PhysicsComponent>(door)->rebuild);
  EXPECT_FALSE(w.world.get<interaction::DoorComponent>(bodiless)->is_opened.value);

  channel.write({w.player, door, InteractKind::Door});
  w.doors_now();
  EXPECT_FALSE(door_state());

  // A door gone before its request is handled is left alone.
  channel.write({w.player, door, InteractKind::Door});
  w.world.delete_entity(door);
  w.doors_now();
}

TEST(InteractPipeline, APressTogglesTheDoorAndTheSearchRelabelsIt) {
  InteractWorld w;
  const ecs::Entity door = w.door(east_of_player(1.0f));
  w.doors_now();
  w.search_now();
  EXPECT_EQ(w.label(), 3);
  w.press();
  w.input_now();
  w.search_now();
  w.doors_now();
  EXPECT_TRUE(w.world.get<interaction::DoorComponent>(door)->is_opened.value);
  w.search_now();
  EXPECT_EQ(w.label(), 4);
}

// Each kind finds its own row; a number outside the kinds has none; the slot
// machines, whose handler is never built, carry no test.
// A handler reads only its kind, only while player and target live and the
// player is not at health 0, and sees requests written before its first run
// once it was opened at set-up.
TEST(InteractRequests, AHandlerSeesItsKindFromLivingPlayersFromTheFirstTick) {
  InteractWorld w;
  KindRequests<InteractKind::Door> doors;
  doors.open(w.world);
  const ecs::Entity door = w.world.create_entity();
  const ecs::Entity gone = w.world.create_entity();
  const ecs::Entity fallen = w.make_player(kPlayerAt, 0.0f);
  w.world.delete_entity(gone);
  w.world.maintain();
  auto& channel = w.world.fetch_mut<ecs::EventChannel<interaction::InteractRequestEvent>>();
  channel.write({w.player, door, InteractKind::Door});
  channel.write({w.player, door, InteractKind::Chest});
  channel.write({w.player, gone, InteractKind::Door});
  channel.write({fallen, door, InteractKind::Door});
  channel.write({w.player, door, InteractKind::Door});

  int seen = 0;
  doors.each(w.world, [&](const interaction::InteractRequestEvent& request) {
    EXPECT_EQ(request.player, w.player);
    EXPECT_EQ(request.target, door);
    ++seen;
  });
  EXPECT_EQ(seen, 2);
  doors.each(w.world, [&](const interaction::InteractRequestEvent&) { ++seen; });
  EXPECT_EQ(seen, 2) << "a request is handled once";
}

TEST(InteractKinds, RowsFollowTheKindNumbers) {
  // The hint numbers the client shows, by kind number: first and second label.
  constexpr std::uint8_t kLabels[12][2] = {{0, 0},   {1, 2},   {3, 4},   {5, 5},   {6, 7},   {8, 9},
                                           {10, 10}, {11, 12}, {13, 13}, {14, 14}, {15, 15}, {16, 16}};
  for (std::uint8_t k = 0; k <= 11; ++k) {
    SCOPED_TRACE(static_cast<int>(k));
    const KindRow* row = kind_row(static_cast<InteractKind>(k));
    ASSERT_NE(row, nullptr);
    EXPECT_EQ(row->kind, static_cast<InteractKind>(k));
    EXPECT_EQ(row->label, kLabels[k][0]);
    EXPECT_EQ(row->other_label, kLabels[k][1]);
    if (row->handler == "interact_casino") { EXPECT_EQ(row->test, nullptr); }
  }
  EXPECT_EQ(kind_row(static_cast<InteractKind>(12)), nullptr);
  EXPECT_EQ(kind_row(InteractKind::Door)->handler, InteractDoorSystem::name);
  EXPECT_EQ(kind_row(InteractKind::Label)->handler, "interact_setlabel");
}

TEST(InteractSettings, SearchRadiusIsZeroWhenMissingOrNotFinite) {
  struct Case {
    const char* json;
    float radius;
  };
  const Case cases[] = {
      {R"({"interact": {"search_radius_max": 3.5}})", 3.5f},
      {R"({})", 0.0f},
      {R"({"interact": {"search_radius_max": "far"}})", 0.0f},
      {R"({"interact": {"search_radius_max": 1e300}})", 0.0f},  // beyond a float
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.json);
    const Config config = Config::from_json_text(c.json).value();
    EXPECT_EQ(read_search_radius(config), c.radius);
    EXPECT_EQ(read_search_radius_quietly(config), c.radius);
  }
}

TEST(InteractSettings, AMissingRadiusIsWarnedOnceAtStartUp) {
  const std::string key = "interact.search_radius_max";
  for (const char* json : {R"({})", R"({"interact": {"search_radius_max": 1e300}})"}) {
    SCOPED_TRACE(json);
    velmoran::testing::MemoryLogCapture log;
    const Config config = Config::from_json_text(json).value();
    const InteractSearchSystem search(config);
    const InteractInputSystem input(config);
    const std::string text = log.text();
    const auto first = text.find(key);
    ASSERT_NE(first, std::string::npos);
    EXPECT_EQ(text.find(key, first + 1), std::string::npos) << text;
  }
}

}  // namespace interact_cases
}  // namespace velmoran::modules::interact
