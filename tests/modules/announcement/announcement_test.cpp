// The announcement record: how the system gathers it from the world, when it
// hands it over, its JSON body and its signature; and the JSON form of the
// game events it carries.
#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <cstdint>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "async_runtime/channel.h"
#include "core/argconfig/config.h"
#include "core/ecs/world.h"
#include "core/gameworld/log_capture.h"
#include "modules/announcement/announcement_data.h"
#include "modules/announcement/systems/announcement_system.h"
#include "modules/gameevents/components.h"

namespace velmoran::modules::announcement {
namespace announcement_cases {

using gameevents::EventTime;
using gameevents::GameEvent;
using gameevents::GameEventKind;
using namespace std::chrono_literals;

// 2024-12-24T18:00:00Z
constexpr std::int64_t kChristmasEve = 1735063200;

// The fraction is added to the whole seconds, so it moves later in time even before the epoch:
// at(-1, 250ms) is 0.75 s before 1970, not 1.25 s.
EventTime at(std::int64_t unix_seconds, std::chrono::nanoseconds fraction = 0ns) {
  return EventTime(std::chrono::seconds(unix_seconds)) + fraction;
}

// ---------------------------------------------------------------- the world

struct PlayerSpec {
  float x = 0.0f;
  float y = 0.0f;
  // Unsigned, so a negative score is given as its wrapped value: 0xFFFFFFFF stands for -1 and
  // 0xFFFFFFFE for -2.
  std::uint32_t score = 0;
  // Each with_ flag set to false makes add leave out that one component, which is how the tests
  // probe what a player needs to be announced. The score has no flag: each added player gets one.
  bool with_name = true;
  bool with_experience = true;
  bool with_transform = true;
  bool with_id = true;
  std::string user_id = {};  // empty: no authentication record
  std::string name = "anna";
  std::int32_t level = 1;
};

// A world with every record the announcement reads, as the dispatcher would
// leave it (components registered, resources present).
struct AnnouncedWorld {
  ecs::World world;
  // The world's SharedServerInfo resource is built from this same pointer, so a test may change
  // info after construction and the next build sees the change.
  std::shared_ptr<network::ServerInfo> info = std::make_shared<network::ServerInfo>();

  AnnouncedWorld() {
    world.register_component<score::ScoreComponent>();
    world.register_component<teams::NameComponent>();
    world.register_component<experience::ExperienceComponent>();
    world.register_component<TransformComponent>();
    world.register_component<id::IdComponent>();
    world.register_component<authentication::AuthenticationComponent>();
    // Only these three resources are present from the start. Teams, health, map, game mode and
    // events are inserted by the tests that need them, so build_announcement has to manage without
    // them in the others.
    world.insert_resource(core::gameworld::Time{0.05, 0.0});
    world.insert_resource(core::gameworld::PerfStatistics{});
    world.insert_resource(network::SharedServerInfo{info});
  }

  // Creates one player from the spec and returns its entity, whose index the tests need to work
  // out the expected id. Players added one after another to a fresh world are expected to get
  // rising indices; the tie case and the list order both rest on that.
  ecs::Entity add(const PlayerSpec& spec) {
    const ecs::Entity e = world.create_entity();
    score::ScoreComponent score;
    score.score.value = spec.score;
    world.insert(e, score);
    if (spec.with_name) world.insert(e, teams::NameComponent{{spec.name, true, false}});
    if (spec.with_experience) {
      experience::ExperienceComponent experience;
      experience.level.value = spec.level;
      world.insert(e, std::move(experience));
    }
    if (spec.with_transform) world.insert(e, TransformComponent(Vec2{spec.x, spec.y}, 0.0f));
    // The id is offset by 100 from the entity index so that the two cannot be confused: a record
    // or team lookup that used the index in place of the id would fail the checks.
    if (spec.with_id) world.insert(e, id::IdComponent{100 + e.index});
    if (!spec.user_id.empty()) world.insert(e, authentication::AuthenticationComponent{spec.user_id});
    world.maintain();
    return e;
  }

  AnnouncementData build() const { return build_announcement(world, "s3cret"); }
};

// The best scorer is picked by score alone, and only then are the name and level looked up. If
// either is missing, all three fields stay empty instead of passing to the runner-up: a nameless 8
// beside a named 3 gives "", 0 and 0.
TEST(AnnouncementRecord, TopPlayerIsTheBestScorerWithLaterEntityWinningTies) {
  struct Case {
    const char* what;
    std::vector<PlayerSpec> players;
    std::string name;
    std::int32_t score;
    std::int32_t level;
  };
  const std::vector<Case> cases = {
      {"nobody scores", {}, "", 0, 0},
      {"greatest score", {{.score = 5, .name = "a", .level = 2}, {.score = 9, .name = "b", .level = 3}, {.score = 1, .name = "c"}},
       "b", 9, 3},
      {"tie goes to the higher index", {{.score = 7, .name = "first"}, {.score = 7, .name = "second", .level = 4}}, "second",
       7, 4},
      // Scores compare as unsigned: a wrapped negative score is the greatest.
      {"unsigned comparison", {{.score = 10, .name = "plain"}, {.score = 0xFFFFFFFFu, .name = "wrapped", .level = 2}},
       "wrapped", -1, 2},
      {"best scorer without a name", {{.score = 3, .name = "named"}, {.score = 8, .with_name = false}}, "", 0, 0},
      {"best scorer without experience", {{.score = 3, .name = "named"}, {.score = 8, .with_experience = false}}, "",
       0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // A new world for each case keeps earlier players out of the contest and lets the indices
    // follow the order of c.players.
    AnnouncedWorld w;
    for (const PlayerSpec& p : c.players) w.add(p);
    const AnnouncementData data = w.build();
    EXPECT_EQ(data.top_player_name, c.name);
    // The winner is found with unsigned scores but announced as a signed number, so 0xFFFFFFFF
    // beats 10 and is then written as -1.
    EXPECT_EQ(data.top_player_score, c.score);
    EXPECT_EQ(data.top_player_level, c.level);
  }
}

// Both steps go toward zero, so the grid is symmetric around the origin: -149.9 becomes -149, then
// -100, where rounding down would give -150. As a result everything strictly between -50 and 50 is
// announced as 0.
TEST(AnnouncementRecord, CoordinatesAreTruncatedThenCoarsenedToFifty) {
  constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
  constexpr float kInf = std::numeric_limits<float>::infinity();
  struct Case {
    float in;
    std::int32_t out;
  };
  // Values outside the 32-bit range are clamped before the coarsening: 3e9 becomes 2147483647,
  // then 2147483600. A bare cast of such a float, or of NaN, is undefined in C++, so these rows
  // must stay covered. 2147483520 is the largest float below 2^31 and still converts exactly,
  // giving 2147483500.
  const Case cases[] = {
      {149.9f, 100},  {-149.9f, -100}, {-49.5f, 0},     {50.0f, 50},       {49.0f, 0},
      {0.0f, 0},      {kNaN, 0},       {3e9f, 2147483600}, {kInf, 2147483600}, {-3e9f, -2147483600},
      {-kInf, -2147483600},             {2147483520.0f, 2147483500},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.in);
    EXPECT_EQ(announced_coordinate(c.in), c.out);
  }
}

TEST(AnnouncementRecord, PlayersListJoinsTheRecordsInEntityOrder) {
  AnnouncedWorld w;
  const ecs::Entity first = w.add({.x = 149.9f, .y = -149.9f, .score = 12, .user_id = "user-1", .name = "anna", .level = 3});
  const ecs::Entity second = w.add({.x = -49.5f, .y = 50.0f, .score = 0xFFFFFFFEu, .name = "bob"});
  // The next three players each lack one record and must be missing from the list altogether, not
  // appear with a blank field. Even the highest score, 99, does not earn a place without a
  // position.
  w.add({.score = 99, .with_transform = false, .name = "no position"});
  w.add({.score = 1, .with_id = false, .name = "no id"});
  w.add({.score = 2, .with_experience = false, .name = "no experience"});

  teams::TeamManager teams;
  // Membership is keyed by the id component's value, not by the entity index, and the team's name
  // is then found through the team number: 100 + index leads to 7, which leads to "wolves".
  teams.member_to_team[100 + first.index] = 7;
  teams.team_names[7] = "wolves";
  teams.member_to_team[100 + second.index] = 8;  // a team without a name
  w.world.insert_resource(std::move(teams));

  const AnnouncementData data = w.build();
  ASSERT_EQ(data.players.size(), 2u);
  const AnnouncementPlayer& a = data.players[0];
  EXPECT_EQ(a.x, 100);
  EXPECT_EQ(a.y, -100);
  EXPECT_EQ(a.name, "anna");
  EXPECT_EQ(a.id, "user-1");
  EXPECT_EQ(a.score, 12);
  EXPECT_EQ(a.level, 3);
  EXPECT_EQ(a.team, "wolves");
  EXPECT_EQ(a.internal_id, 100 + first.index);
  const AnnouncementPlayer& b = data.players[1];
  EXPECT_EQ(b.x, 0);
  EXPECT_EQ(b.y, 50);
  // Unlike position, id and experience, an authentication record is optional: without one the
  // player is still listed, with an empty id. A team that has no name likewise gives an empty
  // string.
  EXPECT_EQ(b.id, "");
  EXPECT_EQ(b.score, -2);
  EXPECT_EQ(b.team, "");
  EXPECT_EQ(b.internal_id, 100 + second.index);
}

// The mean is rounded to the nearest whole number with halves going up: 10 and 11 average 10.5 and
// give 11, which also rules out rounding halves to even. Three ticks of 10, 10 and 11 average
// 10.33 and give 10.
TEST(AnnouncementRecord, LoadIsTheRoundedMeanAndTheLongestTick) {
  struct Case {
    std::vector<std::int32_t> ticks;
    std::int32_t avg;
    std::int32_t max;
  };
  const std::vector<Case> cases = {
      {{}, 0, 0}, {{10, 11}, 11, 11}, {{10, 10, 11}, 10, 11}, {{1, 2}, 2, 2}, {{40}, 40, 40}, {{3, 90, 6}, 33, 90},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::PrintToString(c.ticks));
    AnnouncedWorld w;
    // The first case inserts a Health without any ticks, so the mean must be 0 there and must not
    // divide by the count.
    core::gameworld::Health health;
    for (const std::int32_t ms : c.ticks) health.push(ms);
    w.world.insert_resource(std::move(health));
    const AnnouncementData data = w.build();
    EXPECT_EQ(data.load_avg, c.avg);
    EXPECT_EQ(data.load_max, c.max);
  }
}

TEST(AnnouncementRecord, FieldsComeFromTheServerResources) {
  AnnouncedWorld w;
  w.info->secure_host = "play.example";
  w.info->ip = "10.0.0.1";
  w.info->instance_label = "eu-1";
  w.info->ssl_port = 443;
  w.info->ssl_ping_port = 8092;
  w.info->port = 8080;
  w.info->ping_port = 8081;
  w.info->connections_limit = 25;
  w.info->raise_player_count();
  w.info->raise_player_count();
  w.info->raise_client_count();  // connected but not playing: not counted
  w.world.insert_resource(core::gameworld::Map{"standard", "abc123"});
  w.world.insert_resource(core::gameworld::FrameDropStatistics{4});
  w.world.insert_resource(CustomMode{true});
  w.world.insert_resource(accounts::PubSubState{false});
  // Replaces the Time inserted by the constructor; its second value, 12.5, is the one expected
  // back as server_time.
  w.world.insert_resource(core::gameworld::Time{0.05, 12.5});

  AnnouncementData data = w.build();
  EXPECT_EQ(data.ssl_host, "play.example");
  EXPECT_EQ(data.ip, "10.0.0.1");
  EXPECT_EQ(data.label, "eu-1");
  // Nothing above sets the region, the version, the private flag or new_io, so these expectations
  // hold values that appear without any setup.
  EXPECT_EQ(data.region, "private");
  EXPECT_EQ(data.client_count, 2);
  EXPECT_EQ(data.connections_limit, 25u);
  EXPECT_EQ(data.map, "standard");
  EXPECT_EQ(data.map_hash, "abc123");
  EXPECT_EQ(data.frame_drop, 4u);
  EXPECT_TRUE(data.custom_mode);
  EXPECT_FALSE(data.pubsub_connected);
  EXPECT_EQ(data.server_time, 12.5);
  EXPECT_EQ(data.secret, "s3cret");
  EXPECT_EQ(data.version, "1.2.6");
  EXPECT_TRUE(data.is_private);
  EXPECT_TRUE(data.new_io);
  // No relay and no backend text: both absent, written as null.
  EXPECT_FALSE(data.peer_key.has_value());
  EXPECT_FALSE(data.backend.has_value());
  EXPECT_TRUE(data.players.empty());
  EXPECT_TRUE(data.events.empty());

  // Changes the shared info after the first build to show that each build reads it afresh. The
  // text in extra is announced under the name backend.
  w.info->peer_key = 77;
  w.info->extra = "eu-backend";
  data = w.build();
  EXPECT_EQ(data.peer_key, std::optional<std::uint32_t>(77));
  EXPECT_EQ(data.backend, std::optional<std::string>("eu-backend"));
}

TEST(AnnouncementRecord, GameModeNames) {
  // The position in this array is the numeric value of the game mode, because the loop casts the
  // index to the enum. Reordering the enum or adding a mode means changing this array and the loop
  // bound together.
  const char* names[] = {"standard", "trade", "solo", "pvp", "battleroyale", "vizedivizi", "mode036"};
  for (std::uint32_t mode = 0; mode < 7; ++mode) {
    AnnouncedWorld w;
    w.world.insert_resource(gamemode::GameModeResource{static_cast<gamemode::GameMode>(mode)});
    EXPECT_EQ(w.build().game_mode, names[mode]);
  }
}

TEST(AnnouncementRecord, EventsAreTheActiveOnes) {
  AnnouncedWorld w;
  gameevents::EventManager events;
  events.active["sale-1"] = GameEvent{"sale-1", "Sale", "Half price", at(kChristmasEve), at(kChristmasEve + 3600),
                                      GameEventKind{GameEventKind::Type::Sale, 0.5f}};
  // Starts at the same moment as the active event, so the start time cannot tell them apart: only
  // the map an event sits in decides whether it is announced.
  events.pending["later"] = GameEvent{"later", "Later", "", at(kChristmasEve), at(kChristmasEve), {}};
  w.world.insert_resource(std::move(events));
  const AnnouncementData data = w.build();
  ASSERT_EQ(data.events.size(), 1u);
  EXPECT_EQ(data.events[0].id, "sale-1");
  EXPECT_EQ(data.events[0].kind, (GameEventKind{GameEventKind::Type::Sale, 0.5f}));
}

// ---------------------------------------------------------------- the system

struct SystemFixture {
  AnnouncedWorld w;
  // Unbounded, so records can pile up over several runs and be counted afterwards without a reader
  // running alongside.
  async::Channel<AnnouncementData> channel = async::unbounded_channel<AnnouncementData>();

  // Builds a system that is already attached to this fixture's channel. A test that needs an
  // unattached system has to construct its own.
  AnnouncementSystem make(double period) {
    AnnouncementConfig config;
    config.url = "http://127.0.0.1:1/announce";
    config.secret = "s3cret";
    config.period = period;
    AnnouncementSystem system(config);
    system.attach(channel.sender);
    return system;
  }

  // Takes out everything queued and returns how many records there were, so each call counts only
  // what was sent since the previous one.
  int drain() {
    int count = 0;
    while (channel.receiver.try_recv().has_item()) ++count;
    return count;
  }
};

TEST(AnnouncementSystemRun, FirstRunAnnouncesAtOnceThenEveryPeriod) {
  SystemFixture f;
  AnnouncementSystem system = f.make(1.0);
  // A quarter second is exact in binary, so four ticks add up to exactly the period of 1.0. With a
  // step such as 0.1 the sum could miss the boundary and shift the expected ticks.
  f.w.world.fetch_mut<core::gameworld::Time>().delta = 0.25;
  std::vector<int> per_tick;
  for (int tick = 0; tick < 9; ++tick) {
    system.run(f.w.world);
    per_tick.push_back(f.drain());
  }
  // Announced at once, then after every fourth tick of 0.25 s.
  EXPECT_EQ(per_tick, (std::vector<int>{1, 0, 0, 0, 1, 0, 0, 0, 1}));
  // Statistics are kept under the system's name, so nine runs still leave a single entry.
  EXPECT_EQ(f.w.world.fetch<core::gameworld::PerfStatistics>().records.count("AnnouncementSystem"), 1u);
}

TEST(AnnouncementSystemRun, WithoutAPeriodEveryTickAnnounces) {
  SystemFixture f;
  // An empty configuration leaves the period at 0, so the timer has run out on each tick and three
  // runs give three records.
  AnnouncementSystem system = read_announcement_config(Config());
  EXPECT_EQ(system.config().period, 0.0);
  EXPECT_EQ(system.config().url, "");
  system.attach(f.channel.sender);
  for (int tick = 0; tick < 3; ++tick) system.run(f.w.world);
  EXPECT_EQ(f.drain(), 3);
}

TEST(AnnouncementSystemRun, WithoutSenderTheTimerRunsOnAndNothingIsSent) {
  AnnouncedWorld w;
  AnnouncementConfig config;
  config.period = 1.0;
  AnnouncementSystem system(config);
  w.world.fetch_mut<core::gameworld::Time>().delta = 0.5;
  system.run(w.world);  // the first period starts here, with nowhere to send
  async::Channel<AnnouncementData> channel = async::unbounded_channel<AnnouncementData>();
  system.attach(channel.sender);
  // Only 0.5 s of the 1.0 s period has passed, so nothing may arrive yet. If attaching a sender
  // restarted the timer, this run would count as a first run and announce at once; the next one
  // completes the period.
  system.run(w.world);
  EXPECT_FALSE(channel.receiver.try_recv().has_item());
  system.run(w.world);
  EXPECT_TRUE(channel.receiver.try_recv().has_item());
}

TEST(AnnouncementSystemRun, ClosedChannelKeepsRunningSilently) {
  // Must exist before the system runs, since the test reads the log lines written during those
  // runs.
  testing::LogCapture log;
  SystemFixture f;
  AnnouncementSystem system = f.make(0.0);
  // Dropping the receiver closes the channel, and with a period of 0 each of the three runs then
  // tries to send into it.
  f.channel.receiver.reset();
  for (int tick = 0; tick < 3; ++tick) system.run(f.w.world);
  const std::string text = log.text();
  EXPECT_EQ(text.find("error|"), std::string::npos) << text;
  EXPECT_EQ(text.find("warning|"), std::string::npos) << text;
  EXPECT_NE(text.find("trace|velmoran::modules::announcement|Announce: http://127.0.0.1:1/announce"), std::string::npos)
      << text;
}

TEST(AnnouncementConfigRead, ReadsTheSettingsAndWarnsWithoutSignatureConstants) {
  testing::LogCapture log;
  auto config = Config::from_json_text(R"({"server":{"announcement_time":2.5,"announcement_url":"http://a/",
      "announcement_url_mirror":"http://b/","announcement_secret":"k","announcement_signature_separator":"|",
      "announcement_signature_salt":"dv"}})");
  ASSERT_TRUE(config) << config.error();
  const AnnouncementSystem system = read_announcement_config(*config);
  EXPECT_EQ(system.config().period, 2.5);
  EXPECT_EQ(system.config().url, "http://a/");
  EXPECT_EQ(system.config().url_mirror, "http://b/");
  EXPECT_EQ(system.config().secret, "k");
  EXPECT_EQ(system.config().signature_key.separator, "|");
  EXPECT_EQ(system.config().signature_key.salt, "dv");
  // Has to come before the second read: both reads write to the same capture, and the empty
  // configuration below does cause a warning.
  EXPECT_EQ(log.text().find("warning|"), std::string::npos);

  (void)read_announcement_config(Config());
  // The searched text stops at the part shared by the separator and salt keys, so a warning that
  // names either one first is found.
  EXPECT_NE(log.text().find("warning|velmoran::modules::announcement|[ANNOUNCEMENT] server.announcement_signature_"),
            std::string::npos);
}

// ---------------------------------------------------------------- JSON and signature

AnnouncementData sample_record() {
  // The shared input of the body and signature tests. Its peer_key and backend stay unset so that
  // they are written as null. Changing the host, ip, label, region or client count also changes
  // the digests expected further down.
  AnnouncementData d;
  d.ssl_port = 443;
  d.ssl_ping_port = 8092;
  d.ssl_host = "play.example";
  d.port = 8080;
  d.ping_port = 8081;
  d.client_count = 7;
  d.connections_limit = 25;
  d.map = "standard";
  d.map_hash = "abc";
  d.game_mode = "pvp";
  d.ip = "10.0.0.1";
  // The quote here and the line break in the event description below check that strings are
  // escaped in the JSON.
  d.top_player_name = "an\"na";
  d.top_player_score = -5;
  d.top_player_level = 3;
  d.load_avg = 11;
  d.load_max = 12;
  d.region = "private";
  d.label = "eu-1";
  d.version = "1.2.6";
  d.custom_mode = false;
  // The largest 64-bit unsigned value. A double cannot hold it exactly, so it reaches the body
  // intact only if it is written as an integer.
  d.frame_drop = 18446744073709551615ull;
  d.secret = "s3cret";
  d.server_time = 12.0;
  d.players.push_back({100, -100, "bob", "u-1", 4, 2, "wolves", 42});
  // The start has half a second and the finish has none, so one record covers both time forms:
  // ".500Z" and a plain "Z".
  d.events.push_back(GameEvent{"e1", "Halloween", "Spooky\nnight", at(kChristmasEve, 500ms), at(kChristmasEve + 60),
                               GameEventKind{GameEventKind::Type::Halloween, 0.0f}});
  d.pubsub_connected = false;
  return d;
}

TEST(AnnouncementBody, CompactObjectWithMembersInOrder) {
  // The bodies are compared as text, so the order of members and the absence of spaces count as
  // much as the values. A new field needs its place here too.
  const std::string expected =
      R"({"ssl_port":443,"ssl_ping_port":8092,"ssl_host":"play.example","port":8080,"ping_port":8081,)"
      R"("peer_key":null,"client_count":7,"connections_limit":25,"map":"standard","map_hash":"abc","game_mode":"pvp",)"
      R"("ip":"10.0.0.1","top_player_name":"an\"na","top_player_score":-5,"top_player_level":3,"load_avg":11,)"
      R"("load_max":12,"backend":null,"region":"private","label":"eu-1","version":"1.2.6","custom_mode":false,)"
      R"("private":true,"frame_drop":18446744073709551615,"secret":"s3cret","server_time":12.0,)"
      R"("players":[{"x":100,"y":-100,"name":"bob","id":"u-1","score":4,"level":2,"team":"wolves","internal_id":42}],)"
      R"("events":[{"id":"e1","header":"Halloween","description":"Spooky\nnight",)"
      R"("start_time":"2024-12-24T18:00:00.500Z","finish_time":"2024-12-24T18:01:00Z","kind":{"type":"halloween"}}],)"
      R"("new_io":true,"pubsub_connected":false})";
  AnnouncementData data = sample_record();
  EXPECT_EQ(announcement_body(data), expected);

  // The mirror body differs only in the secret.
  std::string mirror = expected;
  // 17 is the length of the text being replaced: 8 characters for the quoted key, 1 for the colon
  // and 8 for the quoted value. It must follow any change to the sample secret.
  mirror.replace(mirror.find(R"("secret":"s3cret")"), 17, R"("secret":"")");
  EXPECT_EQ(announcement_mirror_body(data), mirror);

  // Above the signed 32-bit maximum of 2147483647, so a key written through a signed type would
  // come out negative.
  data.peer_key = 4000000000u;
  data.backend = "b";
  data.players.clear();
  data.events.clear();
  const std::string body = announcement_body(data);
  EXPECT_NE(body.find(R"("peer_key":4000000000,)"), std::string::npos);
  EXPECT_NE(body.find(R"("backend":"b",)"), std::string::npos);
  EXPECT_NE(body.find(R"("players":[],"events":[],)"), std::string::npos);
}

TEST(AnnouncementBody, ServerTimeIsShortestRoundTripWithWholeValuesKeepingPointZero) {
  struct Case {
    double value;
    const char* text;
  };
  // Whole values keep ".0" up to 1e15, while 1e16 switches to exponent form; at the small end
  // 0.00001 is still written out and 1.5e-7 is not. NaN and the infinities become null because
  // JSON has no numbers for them.
  const Case cases[] = {
      {0.0, "0.0"},
      {12.0, "12.0"},
      {1234.5, "1234.5"},
      {0.1, "0.1"},
      {0.1 + 0.2, "0.30000000000000004"},
      {86400.05, "86400.05"},
      {1e15, "1000000000000000.0"},
      {1e16, "1e16"},
      {1.5e-7, "1.5e-7"},
      {0.00001, "0.00001"},
      {std::numeric_limits<double>::quiet_NaN(), "null"},
      {std::numeric_limits<double>::infinity(), "null"},
      {-std::numeric_limits<double>::infinity(), "null"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    AnnouncementData data;
    data.server_time = c.value;
    // The text is searched with the comma before it and the next member after it, so a longer
    // number that merely starts with the expected digits does not match.
    EXPECT_NE(announcement_body(data).find(std::string(",\"server_time\":") + c.text + ",\"players\""),
              std::string::npos)
        << announcement_body(data);
  }
}

TEST(AnnouncementSignature, Md5OverTheIdentityFieldsSeparatorAndSalt) {
  // The separator stands only between the client count and the salt; the five identity fields are
  // joined with nothing between them.
  const AnnouncementSignatureKey key{"|", "dv"};
  AnnouncementData data = sample_record();
  // md5("play.example" "10.0.0.1" "eu-1" "private" "7" "|" "dv")
  EXPECT_EQ(announcement_signature(data, key), "cdc6d005041fa4cd32d66fe7efa8c70d");

  // Other fields do not change it.
  AnnouncementData other = data;
  // The secret is among the fields changed here: it travels in the body but has no part in the
  // digest, so the mirror body, which blanks it, has the same signature.
  other.secret = "else";
  other.players.clear();
  other.server_time = 99.0;
  other.top_player_name = "x";
  EXPECT_EQ(announcement_signature(other, key), "cdc6d005041fa4cd32d66fe7efa8c70d");

  // The count enters the hash as signed decimal text, so this run hashes "-3" where the first one
  // hashed "7".
  data.client_count = -3;
  EXPECT_EQ(announcement_signature(data, key), "e797a9632f76caebffdf8174195dd5db");
  EXPECT_NE(announcement_signature(data, AnnouncementSignatureKey{"|", "dw"}), "e797a9632f76caebffdf8174195dd5db");
}

// ---------------------------------------------------------------- game events

TEST(GameEventJson, TimesCarryOnlyTheFractionDigitsNeeded) {
  struct Case {
    std::chrono::nanoseconds fraction;
    const char* text;
  };
  // The fraction is written with 0, 3, 6 or 9 digits, whichever is the fewest that loses nothing:
  // 500 ms gives ".500" rather than ".5", and one microsecond needs all six.
  const Case cases[] = {
      {0ns, "2024-12-24T18:00:00Z"},
      {500ms, "2024-12-24T18:00:00.500Z"},
      {1ms, "2024-12-24T18:00:00.001Z"},
      {123456us, "2024-12-24T18:00:00.123456Z"},
      {1us, "2024-12-24T18:00:00.000001Z"},
      {1ns, "2024-12-24T18:00:00.000000001Z"},
      {999999999ns, "2024-12-24T18:00:00.999999999Z"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(gameevents::event_time_text(at(kChristmasEve, c.fraction)), c.text);
  }
  EXPECT_EQ(gameevents::event_time_text(at(0)), "1970-01-01T00:00:00Z");
  // This moment is -0.75 s from the epoch, so the seconds must be rounded down to -1, leaving
  // +0.250. Cutting toward zero would give second 0 and a negative fraction.
  EXPECT_EQ(gameevents::event_time_text(at(-1, 250ms)), "1969-12-31T23:59:59.250Z");
  // A century year that is a leap year, because 2000 is divisible by 400.
  EXPECT_EQ(gameevents::event_time_text(at(951782400)), "2000-02-29T00:00:00Z");
}

TEST(GameEventJson, KindsWithAFactorWriteIt) {
  using Type = GameEventKind::Type;
  struct Case {
    GameEventKind kind;
    const char* json;
  };
  // Whether coef appears depends on the type and not on the value: DarkNight carries 3.0 here and
  // still writes none. The factor is formatted as a float, so 1.1f gives 1.1 and not the longer
  // digits it has as a double.
  const Case cases[] = {
      {{Type::Halloween, 0.0f}, R"({"type":"halloween"})"},
      {{Type::Sale, 0.75f}, R"({"type":"sale","coef":0.75})"},
      {{Type::Sale, 0.5f}, R"({"type":"sale","coef":0.5})"},
      {{Type::IncreasedDrop, 2.0f}, R"({"type":"increaseddrop","coef":2.0})"},
      {{Type::IncreasedExpirience, 1.1f}, R"({"type":"increasedexpirience","coef":1.1})"},
      {{Type::IncreasedCoins, std::numeric_limits<float>::quiet_NaN()}, R"({"type":"increasedcoins","coef":null})"},
      {{Type::DarkNight, 3.0f}, R"({"type":"darknight"})"},
  };
  for (const Case& c : cases) EXPECT_EQ(gameevents::game_event_kind_json(c.kind), c.json);
}

TEST(GameEventActivity, MatchesTheDisplayNameInAnyCaseAmongActiveEventsOnly) {
  gameevents::EventManager manager;
  // The header is empty and the id is "n", so a match can only come from the name of the kind.
  manager.active["n"] = GameEvent{"n", "", "", {}, {}, GameEventKind{GameEventKind::Type::DarkNight, 0.0f}};
  manager.pending["s"] = GameEvent{"s", "", "", {}, {}, GameEventKind{GameEventKind::Type::Sale, 0.5f}};
  for (const char* name : {"darknight", "DARKNIGHT", "DarkNight"}) {
    EXPECT_TRUE(gameevents::is_game_event_active(manager, name)) << name;
  }
  // Case is ignored but spaces are not, so "Dark Night" fails. "sale" fails because that event is
  // only pending.
  for (const char* name : {"Dark Night", "", "sale", "halloween"}) {
    EXPECT_FALSE(gameevents::is_game_event_active(manager, name)) << name;
  }
  // This form keeps its capitals, while the JSON type is the same word in lower case; the spelling
  // is fixed by both tests, so renaming one means changing the other.
  EXPECT_EQ(gameevents::game_event_kind_name(GameEventKind::Type::IncreasedExpirience), "IncreasedExpirience");
  EXPECT_EQ(gameevents::game_event_kind_name(GameEventKind::Type::Sale), "Sale");
}

}  // namespace announcement_cases
}  // namespace velmoran::modules::announcement
