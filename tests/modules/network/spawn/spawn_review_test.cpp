// Spawning seen from outside: the log lines a player's stay leaves, the
// module report handed to the repository, the order of what a final quit
// writes, and the nickname length setting.
#include <gtest/gtest.h>

#include <fmt/format.h>

#include <memory>
#include <string>
#include <variant>
#include <vector>

#include "modules/authentication/repository_queue.h"
#include "modules/network/spawn/module_report_encoding.h"
#include "modules/network/spawn/spawn_fixture.h"
#include "modules/network/spawning.h"
#include "support/memory_log_capture.h"

namespace velmoran::modules::network::testing {
namespace spawn_review_cases {

namespace request = authentication::request;

// The spawn world with a repository queue the test reads.
struct ReviewWorld : SpawnFixture {
  std::shared_ptr<authentication::RepositoryQueue> queue = std::make_shared<authentication::RepositoryQueue>(64);

  ReviewWorld() {
    world.insert_resource(authentication::RepositoryChannel{authentication::RepositorySender(queue)});
    info->instance_label = "eu-1";
  }

  std::vector<authentication::RepositoryRequest> repository_requests() {
    std::vector<authentication::RepositoryRequest> out;
    while (queue->size() > 0) out.push_back(*queue->pop());
    return out;
  }

  // A signed-in client that spawned as a player, and its client.
  std::pair<ecs::Entity, TestClient> spawned_player(const std::string& user, const std::string& nickname,
                                                    const std::string& address) {
    auto [spectator, client] = admitted(address);
    sign_in(spectator, user);
    const std::uint64_t id = world.get<id::IdComponent>(spectator)->id;
    requests[spectator] = request_for(spectator, nickname);
    tick_spawn();
    return {*entity_with_id(id), std::move(client)};
  }
};

TEST(SpawnLogLines, CarryTheirTextsAndNoControlCharactersOfTheNickname) {
  velmoran::testing::MemoryLogCapture log;
  ReviewWorld f;
  // Cleaning keeps inner control characters; only the log lines drop them.
  auto [player, client] = f.spawned_player("user-1", "An\x1b[2Jn\nX", "10.0.0.1");
  ASSERT_TRUE(f.is_player(player));
  EXPECT_EQ(f.world.get<teams::NameComponent>(player)->name.value, "An\x1b[2Jn\nX");

  client.send(InboundEvent::close("bye"));
  f.tick_spawn();
  f.kick(kick(player, "By Administrator"));  // on top of the running countdown
  f.tick_spawn();
  ASSERT_FALSE(f.world.is_alive(player));

  const std::string text = log.text();
  const std::string expected[] = {
      "Spawn player: An[2JnX Some(\"10.0.0.1\")",
      " = user-1",
      "[USER][DISCONNECT][DELAY:20] User with nickname An[2JnX disconnected with reason: bye.",
      "[USER][KICK][DELAYED_DISCONNECTION][DUPE] User with nickname An[2JnX finally quitted.",
      "[USER][DISCONNECT][QUIT] User with nickname An[2JnX finally quitted (user-1).",
  };
  for (const std::string& line : expected) EXPECT_TRUE(log.contains(line)) << line << "\n---\n" << text;
  EXPECT_TRUE(log.contains("[AUTH] Spawning: ")) << text;
  EXPECT_EQ(text.find('\x1b'), std::string::npos) << "an escape sequence reached the log";
}

TEST(SpawnLogLines, ARestoreByUserNamesBothEntitiesAndTheUser) {
  velmoran::testing::MemoryLogCapture log;
  ReviewWorld f;
  auto [player, first] = f.spawned_player("user-1", "Ann", "10.0.0.1");
  auto [spectator, client] = f.admitted("10.0.0.2");
  f.sign_in(spectator, "user-1");
  f.requests[spectator] = f.request_for(spectator, "Other");  // no session: found by user
  f.tick_spawn();
  ASSERT_EQ(f.network(player).connection->address, std::optional<std::string>("10.0.0.2"));
  EXPECT_EQ(f.world.get<teams::NameComponent>(player)->name.value, "Ann") << "a restore keeps the player's name";
  const std::string lines[] = {
      fmt::format("[AUTH] Restoring: {}:user-1 == {}:user-1", player, spectator),
      "[USER] Session was restored for player with nickname Ann",
      fmt::format("Restoring data, remove entity: {}", spectator),
      fmt::format("Restored entity: {}", player),
  };
  for (const std::string& line : lines) EXPECT_TRUE(log.contains(line)) << line << "\n---\n" << log.text();
}

TEST(SpawnModuleReport, GoesToTheRepositoryOnceTheSubscriptionTestIsPassed) {
  struct Case {
    const char* what;
    bool subscribed;
    bool good_code;
    std::string env;
    bool reported;
  };
  const Case cases[] = {
      {"admitted", true, true, encode_report("a.dll\nb.dll"), true},
      // The report is handed on before the integrity answer is judged.
      {"refused for its integrity answer", true, false, encode_report("a.dll\nb.dll"), true},
      {"refused before: not subscribed", false, true, encode_report("a.dll\nb.dll"), false},
      {"does not decode", true, true, "abcd!!!!", false},
      {"empty", true, true, "", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ReviewWorld f;
    auto [spectator, client] = f.admitted("10.0.0.9");
    f.sign_in(spectator, "user-1", c.subscribed);
    protos::Spawn spawn = f.request_for(spectator);
    spawn.env = c.env;
    if (!c.good_code) spawn.spawn_code = "7::7::00000000000000000000000000000000";
    f.requests[spectator] = spawn;
    f.tick_spawn();
    std::vector<request::SetModules> reports;
    for (auto& r : f.repository_requests()) {
      if (auto* m = std::get_if<request::SetModules>(&r)) reports.push_back(*m);
    }
    ASSERT_EQ(reports.size(), c.reported ? 1u : 0u);
    if (!c.reported) continue;
    EXPECT_EQ(reports[0].uid, "user-1");
    EXPECT_EQ(reports[0].session_token, "token-user-1");
    EXPECT_EQ(reports[0].modules, "a.dll\nb.dll");
    EXPECT_EQ(reports[0].address, "10.0.0.9");
  }
}

TEST(SpawnFinalQuit, WritesItsEventsAndRequestsInStepOrder) {
  ReviewWorld f;
  auto [player, client] = f.spawned_player("user-1", "Ann", "10.0.0.1");
  (void)f.repository_requests();
  auto analytics = f.world.fetch_mut<ecs::EventChannel<accounts::AnalyticsEvent>>().register_reader();
  client.send(InboundEvent::close("bye"));
  f.tick_spawn();
  f.tick_spawn(61.0);
  ASSERT_FALSE(f.world.is_alive(player));

  std::vector<std::string> names;
  for (const auto& e : f.world.fetch<ecs::EventChannel<accounts::AnalyticsEvent>>().read(analytics)) {
    if (e.entity == player && e.name) names.push_back(*e.name);
  }
  EXPECT_EQ(names, (std::vector<std::string>{"player_disconnected", "player_inventory_serialized"}));
  std::vector<std::string> sent;
  for (auto& r : f.repository_requests()) {
    if (auto* set = std::get_if<request::SetUserEntity>(&r)) sent.push_back("set " + set->name);
    if (auto* del = std::get_if<request::DeleteUserEntity>(&r)) sent.push_back("delete " + del->name);
  }
  EXPECT_EQ(sent, (std::vector<std::string>{"set serialized_player_inventory", "delete serialized_player_inventory_eu-1"}));
  EXPECT_EQ(f.info->player_count.load(), 0u);
}

TEST(SpawnSettings, NicknameLengthFallsBackToTheDefaultWhenMissingOrUnreadable) {
  struct Case {
    const char* json;
    std::uint64_t length;
  };
  const Case cases[] = {
      {R"({})", kDefaultMaxNicknameLength},
      {R"({"server": {"max_nickname_length": "long"}})", kDefaultMaxNicknameLength},
      {R"({"server": {"max_nickname_length": 16}})", 16},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.json);
    EXPECT_EQ(NetworkSpawnSystem(Config::from_json_text(c.json).value()).max_nickname_length(), c.length);
  }
}

}  // namespace spawn_review_cases
}  // namespace velmoran::modules::network::testing
