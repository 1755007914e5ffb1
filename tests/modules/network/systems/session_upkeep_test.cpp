// The session upkeep systems: ids for new clients, player input, the anti-bot
// rules, logout and the private-player limit.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <optional>
#include <string>
#include <vector>

#include "modules/authentication/user_cache.h"
#include "modules/network/protos/auth.msg.h"
#include "modules/network/protos/craft.msg.h"
#include "modules/network/protos/main.msg.h"
#include "modules/network/systems/antibot_system.h"
#include "modules/network/systems/anticheat.h"
#include "modules/network/systems/assign_id.h"
#include "modules/network/systems/limit_private_players.h"
#include "modules/network/systems/logout.h"
#include "modules/network/systems/network_input.h"
#include "modules/network/systems/world_fixture.h"

namespace velmoran::modules::network {
namespace session_upkeep_cases {

using entities::EntityType;
using testing::SessionWorld;

std::vector<std::uint64_t> assigned_ids(const NetworkComponent& network) {
  std::vector<std::uint64_t> out;
  // Messages of other types are skipped, so the result shows the ids in queue order but says
  // nothing about what stands between them.
  for (const AnyMessage& m : network.outgoing) {
    if (const auto* assign = m.as<protos::AssignId>()) out.push_back(assign->id);
  }
  return out;
}

// ---- assign_id ----

TEST(AssignId, ANewClientWithAnIdGetsItOnce) {
  SessionWorld s;
  AssignIdSystem system;
  // setup comes before the client is created, here and in the tests below, so that the system is
  // already watching when the network component is inserted.
  system.setup(s.world);
  const ecs::Entity e = s.client(EntityType::Spectator);
  s.world.insert(e, id::IdComponent{42});

  system.run(s.world);
  EXPECT_EQ(assigned_ids(s.network(e)), std::vector<std::uint64_t>{42});
  // The writes of other systems (and of this one) raise "modified" only.
  s.network(e).outgoing.clear();
  system.run(s.world);
  EXPECT_TRUE(s.network(e).outgoing.empty());
  EXPECT_TRUE(s.world.fetch<core::gameworld::PerfStatistics>().records.contains("assign_id_system"));
}

TEST(AssignId, NoIdAtInsertionMeansNoAssignIdEvenWhenTheIdComesLater) {
  SessionWorld s;
  AssignIdSystem system;
  system.setup(s.world);
  const ecs::Entity without = s.client(EntityType::Spectator);
  // This run uses up the insertion while there is still no id. The id added afterwards doesn't
  // bring it back, so the client is never told.
  system.run(s.world);
  s.world.insert(without, id::IdComponent{7});
  system.run(s.world);
  EXPECT_TRUE(s.network(without).outgoing.empty());
}

TEST(AssignId, ANetworkComponentMovedToAPlayerIsAnnouncedAgainAtTheEndOfTheQueue) {
  SessionWorld s;
  AssignIdSystem system;
  system.setup(s.world);
  const ecs::Entity first = s.client(EntityType::Spectator);
  s.world.insert(first, id::IdComponent{1});
  const ecs::Entity second = s.client(EntityType::Player);
  s.world.insert(second, id::IdComponent{2});
  // A message is already waiting, which lets the test tell appending from inserting at the front:
  // the AssignId must come second.
  queue_message(s.network(second), protos::LoggedOut{});
  system.run(s.world);
  EXPECT_EQ(assigned_ids(s.network(first)), std::vector<std::uint64_t>{1});
  ASSERT_EQ(s.network(second).outgoing.size(), 2u);
  EXPECT_EQ(s.network(second).outgoing.back().type, protos::MessageType::AssignId);

  // Removing and inserting again (a new spectator record) counts as new.
  s.world.remove<NetworkComponent>(first);
  s.world.insert(first, NetworkComponent{});
  system.run(s.world);
  // The fresh component started with an empty queue, so this single id comes from the second run.
  // The other client's queue was never cleared, and its one id shows that it wasn't announced
  // twice.
  EXPECT_EQ(assigned_ids(s.network(first)), std::vector<std::uint64_t>{1});
  EXPECT_EQ(assigned_ids(s.network(second)), std::vector<std::uint64_t>{2});
}

// ---- network_input ----

protos::InputMsg move_msg(float x, float y) {
  protos::InputMsg m;
  // The optional vector has to be given a value before its fields are written. The look and the
  // action flags keep their defaults, so these messages carry movement only.
  m.move = protos::Vector2Msg{};
  m.move->x = x;
  m.move->y = y;
  return m;
}

constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
constexpr float kInf = std::numeric_limits<float>::infinity();

// One received move with the state it meets, and the stored move and activity time expected after
// a single run.
struct MoveCase {
  const char* what;
  float x, y;
  bool cheater;
  bool drunk;
  Vec2 expected;
  bool activity;  // last activity time set to now
};

TEST(NetworkInput, MovementIsNormalisedReversedWhenDrunkAndSlowedForCheaters) {
  // (3, 4) has length 5 and becomes (0.6, 0.8). A cheater gets nine tenths of that, (0.54, 0.72),
  // and drink flips both signs. (0.005, 0.005) is about 0.007 long, too short to normalise, so the
  // move becomes zero, yet it still counts as activity because it differs from the stored move.
  const MoveCase cases[] = {
      {"plain", 3.0f, 4.0f, false, false, {0.6f, 0.8f}, true},
      {"cheater", 3.0f, 4.0f, true, false, {0.54f, 0.72f}, true},
      {"drunk", 3.0f, 4.0f, false, true, {-0.6f, -0.8f}, true},
      {"drunk cheater", 3.0f, 4.0f, true, true, {-0.54f, -0.72f}, true},
      {"too short to have a direction", 0.005f, 0.005f, false, false, {0.0f, 0.0f}, true},
      {"NaN x", kNaN, 1.0f, false, false, {0.25f, 0.5f}, false},
      {"infinite y", 1.0f, kInf, false, false, {0.25f, 0.5f}, false},
  };
  for (const MoveCase& c : cases) {
    SCOPED_TRACE(c.what);
    SessionWorld s;
    s.set_time(12.5);
    const ecs::Entity e = s.player();
    // The stored move starts away from zero so that a message that is ignored, which leaves (0.25,
    // 0.5), can be told from one that stops the player.
    s.world.get_mut<character::InputComponent>(e)->move = {0.25f, 0.5f};
    s.world.get_mut<activity::ActivityComponent>(e)->last_activity_time = 3.0;
    s.network(e).cheater = c.cheater;
    if (c.drunk) buff::add_buff(*s.world.get_mut<buff::BuffComponent>(e), buff::BuffKind::Drunk, 10.0);
    s.receive(e, move_msg(c.x, c.y));

    NetworkInputSystem{}.run(s.world);
    const auto& input = *s.world.get<character::InputComponent>(e);
    EXPECT_FLOAT_EQ(input.move.x, c.expected.x);
    EXPECT_FLOAT_EQ(input.move.y, c.expected.y);
    EXPECT_DOUBLE_EQ(s.world.get<activity::ActivityComponent>(e)->last_activity_time, c.activity ? 12.5 : 3.0);
  }
}

TEST(NetworkInput, ActivityComparesTheReceivedValuesWithTheStoredMove) {
  SessionWorld s;
  s.set_time(5.0);
  const ecs::Entity e = s.player();
  s.world.get_mut<character::InputComponent>(e)->move = {1.0f, 0.0f};
  s.receive(e, move_msg(1.005f, 0.0f));  // within 0.01 of the stored move
  NetworkInputSystem{}.run(s.world);
  // The received x differs from the stored one by 0.005, so the time stays at its initial 0
  // instead of becoming 5. The move itself is still processed, and normalising brings 1.005 back
  // to 1.
  EXPECT_DOUBLE_EQ(s.world.get<activity::ActivityComponent>(e)->last_activity_time, 0.0);
  EXPECT_FLOAT_EQ(s.world.get<character::InputComponent>(e)->move.x, 1.0f);
}

TEST(NetworkInput, LookAndPrimaryActionFollowTheMessagesInOrder) {
  SessionWorld s;
  s.set_time(8.0);
  const ecs::Entity e = s.player();

  protos::InputMsg look;
  look.look = protos::Vector2Msg{};
  look.look->x = 0.0f;
  look.look->y = -2.0f;
  s.receive(e, look);
  protos::InputMsg press_ignored;  // the flag without "changed" is not taken
  press_ignored.primary_action = true;
  press_ignored.primary_action_changed = false;
  s.receive(e, press_ignored);
  NetworkInputSystem{}.run(s.world);
  auto* input = s.world.get<character::InputComponent>(e);
  EXPECT_FLOAT_EQ(input->look.x, 0.0f);
  // The look is normalised like the move, so (0, -2) becomes (0, -1).
  EXPECT_FLOAT_EQ(input->look.y, -1.0f);
  EXPECT_FALSE(input->primary_action);
  // Neither turning the view nor a press without its "changed" flag counts as activity, so the
  // time is still 0.
  EXPECT_DOUBLE_EQ(s.world.get<activity::ActivityComponent>(e)->last_activity_time, 0.0);

  // The system reads the received messages without removing them, so each new tick has to start
  // with an emptied list.
  s.network(e).received.clear();
  protos::InputMsg press;
  press.primary_action = true;
  press.primary_action_changed = true;
  protos::InputMsg bad_look;  // ignored whole; the later release still applies
  bad_look.look = protos::Vector2Msg{};
  bad_look.look->x = kNaN;
  bad_look.look->y = 1.0f;
  protos::InputMsg release;
  release.primary_action = false;
  release.primary_action_changed = true;
  s.receive(e, press);
  s.receive(e, bad_look);
  s.receive(e, release);
  s.set_time(9.0);
  NetworkInputSystem{}.run(s.world);
  input = s.world.get<character::InputComponent>(e);
  // Press and release arrive in the same tick and are applied in order, so the last one decides
  // the final state.
  EXPECT_FALSE(input->primary_action);
  EXPECT_FLOAT_EQ(input->look.y, -1.0f);
  // The press stamped the activity; the release doesn't undo it.
  EXPECT_DOUBLE_EQ(s.world.get<activity::ActivityComponent>(e)->last_activity_time, 9.0);
}

TEST(NetworkInput, SteadyMovementAddsUpWhileTheMoveIsHeldAndResetsOnStop) {
  SessionWorld s;
  const ecs::Entity e = s.player();
  // The second argument is the length of a tick, 0.05 s, which is what each steady tick adds.
  s.set_time(1.0, 0.05);
  s.receive(e, move_msg(1.0f, 0.0f));
  NetworkInputSystem system;
  system.run(s.world);
  // The first move is a change from standing still, so counting starts at 0 in this tick rather
  // than at 0.05.
  EXPECT_DOUBLE_EQ(s.world.get<character::InputComponent>(e)->steady_move_time, 0.0);

  s.network(e).received.clear();
  // No messages arrive in these ticks. The stored move stays in force, and 20 ticks of 0.05 s add
  // up to 1 s; the tolerance allows for rounding in the sum.
  for (int tick = 0; tick < 20; ++tick) system.run(s.world);
  EXPECT_NEAR(s.world.get<character::InputComponent>(e)->steady_move_time, 1.0, 1e-9);

  // A small change keeps it steady, a turn resets it.
  s.receive(e, move_msg(0.995f, 0.0998f));
  system.run(s.world);
  EXPECT_NEAR(s.world.get<character::InputComponent>(e)->steady_move_time, 1.05, 1e-9);
  s.network(e).received.clear();
  s.receive(e, move_msg(0.0f, 1.0f));
  system.run(s.world);
  EXPECT_DOUBLE_EQ(s.world.get<character::InputComponent>(e)->steady_move_time, 0.0);

  // A stopped player never accumulates.
  s.network(e).received.clear();
  s.receive(e, move_msg(0.0f, 0.0f));
  for (int tick = 0; tick < 5; ++tick) system.run(s.world);
  EXPECT_DOUBLE_EQ(s.world.get<character::InputComponent>(e)->steady_move_time, 0.0);
  // The zero move is remembered as the previous one, so the next step from standing counts as a
  // change.
  EXPECT_EQ(s.world.get<character::InputComponent>(e)->previous_move, (Vec2{0.0f, 0.0f}));
}

TEST(NetworkInput, OnlyEntitiesWithInputActivityAndBuffsTakePart) {
  SessionWorld s;
  const ecs::Entity spectator = s.client(EntityType::Spectator);
  s.world.insert(spectator, character::InputComponent{});  // no activity, no buffs
  // The same message would give (0.6, 0.8) to a player. The move stays at zero because the entity
  // lacks two of the components that the system asks for.
  s.receive(spectator, move_msg(3.0f, 4.0f));
  NetworkInputSystem{}.run(s.world);
  EXPECT_EQ(s.world.get<character::InputComponent>(spectator)->move, (Vec2{0.0f, 0.0f}));
}

// ---- antibot_system ----

protos::InputCraftRequest craft(std::uint32_t count, std::int32_t id = 3) {
  // The item type is the same in each request, so the tests vary only the count and the id.
  protos::InputCraftRequest r;
  r.id = id;
  r.item_type = 10;
  r.count = count;
  return r;
}

TEST(Antibot, ACraftRequestForNothingIsKickedOncePerRequest) {
  SessionWorld s;
  s.set_time(10.0);
  const ecs::Entity e = s.client(EntityType::Player);
  s.receive(e, craft(0, 1));
  // A valid count with id 0 is let through, while counts of zero are caught with id 1 and with id
  // 99. The count alone decides, which makes two kicks from three requests.
  s.receive(e, craft(5, 0));
  s.receive(e, craft(0, 99));
  AntibotSystem{}.run(s.world);
  const auto kicks = s.kicks();
  ASSERT_EQ(kicks.size(), 2u);
  for (const KickEvent& k : kicks) {
    EXPECT_EQ(k.entity, e);
    EXPECT_EQ(k.reason, std::optional<std::string>("ERR_AC_1"));
  }

  s.network(e).received.clear();
  s.receive(e, craft(5));
  AntibotSystem{}.run(s.world);
  // kicks() hands over only the events raised since it was last called, so the two from the first
  // run don't show up here.
  EXPECT_TRUE(s.kicks().empty());
}

// One client with its last ping time and viewport before the run, and whether it is kicked and
// which ping time it has afterwards.
struct PingCase {
  const char* what;
  EntityType kind;
  double last_ping;
  bool ping_now;
  Viewport viewport;
  bool kicked;
  double last_ping_after;
};

TEST(Antibot, SpectatorsThatStopPingingAreKicked) {
  const double now = 100.0;
  // Silence is measured against 100: a last ping at 40 is exactly 60 s old and passes, one at
  // 39.99 is 60.01 s old and doesn't. Pings are taken in before silence is judged, otherwise the
  // third case would be kicked.
  const PingCase cases[] = {
      {"60 s of silence is allowed", EntityType::Spectator, 40.0, false, {}, false, 40.0},
      {"a little more is not", EntityType::Spectator, 39.99, false, {}, true, 39.99},
      {"a ping in the same tick saves it", EntityType::Spectator, 39.99, true, {}, false, now},
      {"a ping with a viewport of 1 does not count", EntityType::Spectator, 39.99, true, {1.0f, 24.0f}, true, 39.99},
      {"players are never kicked for silence", EntityType::Player, 0.0, false, {}, false, 0.0},
      {"a player's ping is noted", EntityType::Player, 0.0, true, {}, false, now},
  };
  for (const PingCase& c : cases) {
    SCOPED_TRACE(c.what);
    SessionWorld s;
    s.set_time(now);
    const ecs::Entity e = s.client(c.kind);
    s.network(e).last_ping_time = c.last_ping;
    s.network(e).viewport = c.viewport;
    if (c.ping_now) {
      protos::Ping ping;
      // The client's own time differs from the server's on purpose: last_ping_time must become
      // 100, not this value. Two pings are sent to show that a repeat changes nothing.
      ping.time = 123456;
      s.receive(e, ping);
      s.receive(e, ping);
    }
    AntibotSystem{}.run(s.world);
    const auto kicks = s.kicks();
    if (c.kicked) {
      ASSERT_EQ(kicks.size(), 1u);
      EXPECT_EQ(kicks[0].entity, e);
      // A kick for silence carries no reason, unlike the craft kick with its error code.
      EXPECT_FALSE(kicks[0].reason.has_value());
    } else {
      EXPECT_TRUE(kicks.empty());
    }
    EXPECT_DOUBLE_EQ(s.network(e).last_ping_time, c.last_ping_after);
  }
}

TEST(Antibot, ASilentSpectatorIsKickedEveryTickUntilItIsGone) {
  SessionWorld s;
  // The client has never pinged, so its last ping time is 0 and 61 s is just over the limit.
  s.set_time(61.0);
  const ecs::Entity e = s.client(EntityType::Spectator);
  AntibotSystem system;
  system.run(s.world);
  system.run(s.world);
  // The system only raises an event and keeps no note of it, so each run adds another kick until
  // the entity has been removed.
  EXPECT_EQ(s.kicks().size(), 2u);
  s.world.delete_entity(e);
  s.world.maintain();
  system.run(s.world);
  EXPECT_TRUE(s.kicks().empty());
}

// ---- logout ----

std::vector<protos::MessageType> queued_types(const NetworkComponent& network) {
  std::vector<protos::MessageType> out;
  for (const AnyMessage& m : network.outgoing) out.push_back(m.type);
  return out;
}

TEST(Logout, APlayerGetsTheThreeMessagesInOrderAndIsKicked) {
  SessionWorld s;
  const ecs::Entity e = s.client(EntityType::Player);
  s.receive(e, protos::RequestLogout{});
  s.receive(e, protos::RequestLogout{});  // further requests of the tick are ignored
  LogoutSystem{}.run(s.world);

  const NetworkComponent& network = s.network(e);
  // The check has to stop the test on a mismatch, because the lines below index the queue and use
  // the results of as without testing for null.
  ASSERT_EQ(queued_types(network), (std::vector<protos::MessageType>{protos::MessageType::CoinsUpdated,
                                                                      protos::MessageType::PremiumUpdated,
                                                                      protos::MessageType::LoggedOut}));
  EXPECT_EQ(network.outgoing[0].as<protos::CoinsUpdated>()->coins, 0);
  EXPECT_EQ(network.outgoing[1].as<protos::PremiumUpdated>()->date, 3661);
  const auto kicks = s.kicks();
  ASSERT_EQ(kicks.size(), 1u);
  EXPECT_EQ(kicks[0].entity, e);
  EXPECT_EQ(kicks[0].reason, std::optional<std::string>("Logged out."));
}

TEST(Logout, SpectatorsStayAndSpawnsRetiredRecordsAndSilentClientsGetNothing) {
  SessionWorld s;
  const ecs::Entity spectator = s.client(EntityType::Spectator);
  s.receive(spectator, protos::RequestLogout{});
  const ecs::Entity spawning = s.client(EntityType::Spectator);
  // This client sends the logout before the spawn and the next one sends them the other way round.
  // A spawn in the same tick cancels the logout in both orders.
  s.receive(spawning, protos::RequestLogout{});
  s.receive(spawning, protos::Spawn{});
  const ecs::Entity spawning_player = s.client(EntityType::Player);
  s.receive(spawning_player, protos::Spawn{});
  s.receive(spawning_player, protos::RequestLogout{});
  const ecs::Entity retired = s.client(EntityType::Player);
  s.network(retired).retired = true;
  s.receive(retired, protos::RequestLogout{});
  const ecs::Entity silent = s.client(EntityType::Player);
  s.receive(silent, protos::Ping{});

  LogoutSystem{}.run(s.world);
  // A spectator gets the same three messages as a player. The difference is the kick, which the
  // last check shows is missing.
  EXPECT_EQ(queued_types(s.network(spectator)).size(), 3u);
  EXPECT_TRUE(s.network(spawning).outgoing.empty());
  EXPECT_TRUE(s.network(spawning_player).outgoing.empty());
  EXPECT_TRUE(s.network(retired).outgoing.empty());
  EXPECT_TRUE(s.network(silent).outgoing.empty());
  EXPECT_TRUE(s.kicks().empty());
}

TEST(Logout, DetachesTheAccountAndDropsTheBadgesOfPlayersAndSpectators) {
  SessionWorld s;
  auto& cache = s.world.fetch_mut<authentication::AuthCache>();
  // A user signed in twice: one player logs out, the other stays listed.
  const ecs::Entity player = s.client(EntityType::Player);
  const ecs::Entity other = s.client(EntityType::Player);
  const ecs::Entity spectator = s.client(EntityType::Spectator);
  // Both entities are filed under the same user id, so the cache holds one user with two entities,
  // and logging out must remove only the one that asked.
  for (ecs::Entity e : {player, other}) {
    s.world.insert(e, authentication::AuthenticationComponent{"u1"});
    s.world.insert(e, authentication::BadgeComponent{});
    backend::UserData user;
    user.id = "u1";
    authentication::auth_cache_insert(cache, user, e);
  }
  s.world.insert(spectator, authentication::AuthenticationComponent{"u2"});
  s.world.insert(spectator, authentication::BadgeComponent{});
  backend::UserData user;
  user.id = "u2";
  authentication::auth_cache_insert(cache, user, spectator);
  s.receive(player, protos::RequestLogout{});
  s.receive(spectator, protos::RequestLogout{});

  LogoutSystem{}.run(s.world);
  EXPECT_FALSE(s.world.has<authentication::AuthenticationComponent>(player));
  EXPECT_FALSE(s.world.has<authentication::BadgeComponent>(player));
  // The entities are copied into a vector so that the whole list can be compared: the other player
  // must be the only one left.
  EXPECT_EQ(std::vector<ecs::Entity>(cache.users.at("u1").entities.begin(), cache.users.at("u1").entities.end()),
            std::vector<ecs::Entity>{other});
  EXPECT_TRUE(s.world.has<authentication::AuthenticationComponent>(other));
  EXPECT_TRUE(s.world.has<authentication::BadgeComponent>(other));

  // The spectator is detached too, but stays connected.
  EXPECT_FALSE(s.world.has<authentication::AuthenticationComponent>(spectator));
  EXPECT_FALSE(s.world.has<authentication::BadgeComponent>(spectator));
  // The user's record stays in the cache with an empty entity list. If it were removed, at would
  // throw here.
  EXPECT_TRUE(cache.users.at("u2").entities.empty());
  EXPECT_EQ(queued_types(s.network(spectator)).size(), 3u);

  const auto kicks = s.kicks();
  ASSERT_EQ(kicks.size(), 1u);
  EXPECT_EQ(kicks[0].entity, player);
  EXPECT_EQ(kicks[0].reason, std::optional<std::string>("Logged out."));
}

// ---- limit_private_players ----

health::HealthComponent health_of(float value, float max) {
  // Writes the values directly, so the set and dirty flags keep their initial state. Flags found
  // raised after a run therefore come from the system.
  health::HealthComponent h;
  h.health.value = value;
  h.max_health.value = max;
  return h;
}

TEST(LimitPrivatePlayers, OnePlayerPerTickIsHealedWhileThereAreMoreThanTheLimit) {
  SessionWorld s;
  auto info = std::make_shared<ServerInfo>();
  info->connections_limit = 2;
  s.world.insert_resource(SharedServerInfo{info});
  std::vector<ecs::Entity> players;
  for (int i = 0; i < 3; ++i) {
    // Three players against a limit of 2 puts the session one over the limit. The test doesn't fix
    // who is healed, only that exactly one is in each tick.
    players.push_back(s.client(EntityType::Player));
    s.world.insert(players.back(), health_of(0.0f, 100.0f));
  }
  // Spectators and entities without health don't count.
  const ecs::Entity spectator = s.client(EntityType::Spectator);
  s.world.insert(spectator, health_of(0.0f, 100.0f));
  // A player without health. Together with the spectator it would push the later two-player check
  // over the limit if either were counted.
  s.client(EntityType::Player);

  LimitPrivatePlayersSystem system;
  for (int tick = 0; tick < 30; ++tick) {
    // Replacing the whole component also resets the flags raised in the previous tick. The
    // starting health is the tick number, at most 29, so a value of 100 can only come from
    // healing.
    for (ecs::Entity p : players) *s.world.get_mut<health::HealthComponent>(p) = health_of(float(tick), 100.0f);
    system.run(s.world);
    int healed = 0;
    for (ecs::Entity p : players) {
      const auto& h = *s.world.get<health::HealthComponent>(p);
      if (h.health.value == 100.0f) {
        ++healed;
        EXPECT_TRUE(h.health.is_setted);
        EXPECT_TRUE(h.health.dirty);
        EXPECT_FALSE(h.max_health.dirty);
      } else {
        EXPECT_EQ(h.health.value, float(tick));
        EXPECT_FALSE(h.health.dirty);
      }
    }
    EXPECT_EQ(healed, 1) << "tick " << tick;
  }
  EXPECT_EQ(s.world.get<health::HealthComponent>(spectator)->health.value, 0.0f);

  // At the limit nothing changes.
  s.world.delete_entity(players.back());
  s.world.maintain();
  players.pop_back();
  for (ecs::Entity p : players) *s.world.get_mut<health::HealthComponent>(p) = health_of(1.0f, 100.0f);
  for (int tick = 0; tick < 5; ++tick) system.run(s.world);
  for (ecs::Entity p : players) EXPECT_EQ(s.world.get<health::HealthComponent>(p)->health.value, 1.0f);
}

TEST(LimitPrivatePlayers, HealthBelowTheMaximumOnlyRisesByTheMaximum) {
  SessionWorld s;
  auto info = std::make_shared<ServerInfo>();
  // With a limit of 0 this one player is already too many, and being the only candidate it must be
  // the one chosen.
  info->connections_limit = 0;
  s.world.insert_resource(SharedServerInfo{info});
  const ecs::Entity p = s.client(EntityType::Player);
  s.world.insert(p, health_of(-150.0f, 100.0f));
  LimitPrivatePlayersSystem{}.run(s.world);
  // Healing adds the maximum and caps the result there: -150 + 100 gives -50, while 29 + 100 in
  // the test above stops at 100. Setting health straight to the maximum would pass that test but
  // fail this one.
  EXPECT_EQ(s.world.get<health::HealthComponent>(p)->health.value, -50.0f);
}

TEST(Anticheat, OnlyRecordsItsTime) {
  SessionWorld s;
  const ecs::Entity e = s.client(EntityType::Player);
  // The same request gets a client kicked by AntibotSystem. Here it must cause neither a message
  // nor a kick.
  s.receive(e, craft(0));
  AnticheatSystem{}.run(s.world);
  EXPECT_TRUE(s.network(e).outgoing.empty());
  EXPECT_TRUE(s.kicks().empty());
  EXPECT_TRUE(s.world.fetch<core::gameworld::PerfStatistics>().records.contains("AnticheatSystem"));
}

}  // namespace session_upkeep_cases
}  // namespace velmoran::modules::network
