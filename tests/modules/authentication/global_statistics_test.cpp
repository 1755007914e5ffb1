// The lifetime statistics of signed-in players: loaded at login and shown,
// added to at each death and at the final quit, and saved; a stored text that
// could not be read is never replaced.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "core/ecs/system.h"
#include "core/ecs/world.h"
#include "core/gameworld/termination.h"
#include "modules/authentication/systems/global_statistics.h"
#include "modules/network/protos/main.msg.h"

namespace velmoran::modules::authentication {
namespace global_statistics_cases {

constexpr const char* kEmptyText =
    R"({"kill":{},"build":{},"gather":{},"death":{},"suicide":0,"craft":{},"days_survived":0,"shop":{}})";

stats::UserStatisticsData kills(std::uint32_t code, std::uint32_t count) {
  stats::UserStatisticsData record;
  record.kill[code] = count;
  return record;
}

struct StatsWorld {
  ecs::World world;
  std::shared_ptr<RepositoryQueue> queue;
  GlobalStatisticsSystem system;

  explicit StatsWorld(std::size_t capacity = 16) : queue(std::make_shared<RepositoryQueue>(capacity)) {
    ecs::ensure_access<GlobalStatisticsSystem>(world);
    world.register_component<network::NetworkComponent>();
    world.insert_resource(RepositoryChannel{RepositorySender(queue)});
    system.setup(world);
  }

  // A signed-in player with the id given; its user is cached.
  ecs::Entity player(std::uint64_t id, const std::string& user) {
    const ecs::Entity e = world.create_entity();
    world.insert(e, network::NetworkComponent{});
    world.insert(e, id::IdComponent{id});
    world.insert(e, AuthenticationComponent{user});
    auto& cached = world.fetch_mut<AuthCache>().users[user];
    cached.data.id = user;
    cached.data.session_token = "token-" + user;
    cached.entities.push_back(e);
    world.maintain();
    return e;
  }

  void login(ecs::Entity e) { world.fetch_mut<ecs::EventChannel<AuthorizedEvent>>().write(AuthorizedEvent{e}); }
  void answer(ecs::Entity e, Outcome<std::string> value, std::string name = "stat") {
    world.fetch_mut<ResponseQueue>().answers.push_back(response::UserEntity{std::move(name), std::move(value), e});
  }
  void die(ecs::Entity e, std::uint64_t id, const std::string& user, stats::UserStatisticsData life) {
    world.fetch_mut<ecs::EventChannel<AddGlobalStatisticEvent>>().write(AddGlobalStatisticEvent{user, e, life, id});
  }
  void quit(ecs::Entity e, std::uint64_t id, std::optional<std::string> user, stats::UserStatisticsData life) {
    world.fetch_mut<ecs::EventChannel<network::DisconnectedEvent>>().write(
        network::DisconnectedEvent{std::move(user), e, std::move(life), id});
  }

  // One run; the answers are gone afterwards, as the authentication run would leave them.
  void tick() {
    system.run(world);
    world.fetch_mut<ResponseQueue>().answers.clear();
  }

  std::vector<RepositoryRequest> sent() {
    std::vector<RepositoryRequest> out;
    while (queue->size() > 0) out.push_back(*queue->pop());
    return out;
  }
  // The statistics texts addressed to the id, with their delivery attempts;
  // the queue is emptied.
  std::vector<std::string> shown(std::uint64_t id) {
    std::vector<std::string> out;
    auto& entries = world.fetch_mut<network::AddressedMessageQueue>().entries;
    for (const auto& entry : entries) {
      const auto* message = entry.message.as<protos::GlobalStatistics>();
      EXPECT_NE(message, nullptr);
      EXPECT_EQ(entry.passes_left, GlobalStatisticsSystem::kAddressedMessagePasses);
      if (message != nullptr && entry.id == id) out.push_back(message->json);
    }
    entries.clear();
    return out;
  }
};

// The stored texts saved under "stat", in order.
std::vector<std::string> saved_texts(const std::vector<RepositoryRequest>& sent) {
  std::vector<std::string> out;
  for (const auto& request : sent) {
    if (const auto* set = std::get_if<request::SetUserEntity>(&request)) {
      EXPECT_EQ(set->name, "stat");
      out.push_back(set->value);
    }
  }
  return out;
}

TEST(GlobalStatistics, ALoginAsksForTheStoredTotalsOfItsUser) {
  StatsWorld w;
  const ecs::Entity p = w.player(7, "u1");
  const ecs::Entity stranger = w.world.create_entity();  // no user link
  w.world.maintain();
  w.login(p);
  w.login(stranger);
  w.tick();
  const auto sent = w.sent();
  ASSERT_EQ(sent.size(), 1u);
  const auto& get = std::get<request::GetUserEntity>(sent[0]);
  EXPECT_EQ(get.uid, "u1");
  EXPECT_EQ(get.session_token, "token-u1");
  EXPECT_EQ(get.name, "stat");
  EXPECT_EQ(get.entity, p);
}

TEST(GlobalStatistics, TheStoredAnswerDecidesTheTotals) {
  struct Case {
    const char* what;
    Outcome<std::string> value;
    bool kept;
    std::string shown;
  };
  const Case cases[] = {
      {"nothing stored", Outcome<std::string>::empty(), true, kEmptyText},
      {"a stored record", Outcome<std::string>::done(R"({"kill":{"5":2}})"), true,
       R"({"kill":{"5":2},"build":{},"gather":{},"death":{},"suicide":0,"craft":{},"days_survived":0,"shop":{}})"},
      {"a stored record and whitespace", Outcome<std::string>::done(" {\"suicide\":1}\n"), true,
       R"({"kill":{},"build":{},"gather":{},"death":{},"suicide":1,"craft":{},"days_survived":0,"shop":{}})"},
      {"the stored value could not be read", Outcome<std::string>::failed(), false, ""},
      {"not a record", Outcome<std::string>::done(R"({"suicide":-5})"), false, ""},
      {"text after the record", Outcome<std::string>::done("{} trailing"), false, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    StatsWorld w;
    const ecs::Entity p = w.player(7, "u1");
    w.answer(p, c.value);
    w.tick();
    EXPECT_EQ(w.system.totals().contains(7), c.kept);
    const auto shown = w.shown(7);
    if (c.kept) {
      EXPECT_EQ(shown, std::vector<std::string>{c.shown});
    } else {
      EXPECT_TRUE(shown.empty());
    }
    // Without totals, neither a death nor the final quit writes anything:
    // the stored text stays as it was.
    w.die(p, 7, "u1", kills(3, 1));
    w.tick();
    w.quit(p, 7, std::string("u1"), kills(3, 1));
    w.tick();
    EXPECT_EQ(saved_texts(w.sent()).size(), c.kept ? 2u : 0u);
  }
}

TEST(GlobalStatistics, AnswersForOtherNamesOrDeadEntitiesAreLeftAlone) {
  StatsWorld w;
  const ecs::Entity p = w.player(7, "u1");
  const ecs::Entity gone = w.player(8, "u2");
  w.world.delete_entity(gone);
  w.world.maintain();
  w.answer(p, Outcome<std::string>::done("{}"), "chest");
  w.answer(gone, Outcome<std::string>::empty());
  w.world.fetch_mut<ResponseQueue>().answers.push_back(response::UserEntitySaved{"u1", "stat", p});
  w.tick();
  EXPECT_TRUE(w.system.totals().empty());
  EXPECT_TRUE(w.shown(7).empty());
}

// A client spawns right after its login: the answer finds the login entity
// gone, and the totals still count for the id the login had, shown to the
// player's entity of now.
TEST(GlobalStatistics, AnAnswerAfterThePlayerSpawnedCountsForItsId) {
  StatsWorld w;
  const ecs::Entity login = w.player(7, "u1");
  w.login(login);
  w.tick();
  ASSERT_EQ(w.sent().size(), 1u);
  w.world.delete_entity(login);
  w.world.maintain();
  w.answer(login, Outcome<std::string>::done(R"({"suicide":3})"));
  w.tick();
  ASSERT_TRUE(w.system.totals().contains(7));
  EXPECT_EQ(w.system.totals().at(7).suicide, 3u);
  const auto& addressed = w.world.fetch<network::AddressedMessageQueue>().entries;
  ASSERT_EQ(addressed.size(), 1u);
  EXPECT_EQ(addressed[0].id, 7u);
  EXPECT_EQ(addressed[0].passes_left, GlobalStatisticsSystem::kAddressedMessagePasses);

  // An answer for an entity never asked about and gone names no player.
  const ecs::Entity stranger = w.player(8, "u2");
  w.world.delete_entity(stranger);
  w.world.maintain();
  w.answer(stranger, Outcome<std::string>::empty());
  w.tick();
  EXPECT_FALSE(w.system.totals().contains(8));
}

TEST(GlobalStatistics, TwoAnswersForOnePlayerKeepTheLater) {
  StatsWorld w;
  const ecs::Entity p = w.player(7, "u1");
  w.answer(p, Outcome<std::string>::done(R"({"suicide":1})"));
  w.answer(p, Outcome<std::string>::done(R"({"suicide":4})"));
  w.tick();
  EXPECT_EQ(w.system.totals().at(7).suicide, 4u);
  EXPECT_EQ(w.shown(7).size(), 2u);
}

TEST(GlobalStatistics, EachDeathAddsTheLifeSavesAndShowsTheTotals) {
  StatsWorld w;
  const ecs::Entity p = w.player(7, "u1");
  // A death before the stored totals arrived counts nowhere.
  w.die(p, 7, "u1", kills(3, 5));
  w.tick();
  w.answer(p, Outcome<std::string>::done(R"({"kill":{"3":2}})"));
  w.tick();
  (void)w.shown(7);

  w.die(p, 7, "u1", kills(3, 1));
  w.tick();
  const std::string after_first =
      R"({"kill":{"3":3},"build":{},"gather":{},"death":{},"suicide":0,"craft":{},"days_survived":0,"shop":{}})";
  const auto sent = w.sent();
  ASSERT_EQ(sent.size(), 1u);
  const auto& set = std::get<request::SetUserEntity>(sent[0]);
  EXPECT_EQ(set.uid, "u1");
  EXPECT_EQ(set.session_token, "token-u1");
  EXPECT_EQ(set.value, after_first);
  // The dead player's next entity has the same id: the message is addressed by it.
  const auto& addressed = w.world.fetch<network::AddressedMessageQueue>().entries;
  ASSERT_EQ(addressed.size(), 1u);
  EXPECT_EQ(addressed[0].id, 7u);
  EXPECT_EQ(addressed[0].passes_left, 10);
  ASSERT_NE(addressed[0].message.as<protos::GlobalStatistics>(), nullptr);
  EXPECT_EQ(addressed[0].message.as<protos::GlobalStatistics>()->json, after_first);

  w.die(p, 7, "u1", kills(3, 1));
  w.tick();
  EXPECT_EQ(saved_texts(w.sent()),
            std::vector<std::string>{
                R"({"kill":{"3":4},"build":{},"gather":{},"death":{},"suicide":0,"craft":{},"days_survived":0,"shop":{}})"});
}

// A player saved while it plays on: its life so far is stored with the
// totals, which stay as they were, so the end of the life adds it once; nothing
// is shown. A snapshot before the totals arrived saves nothing.
TEST(GlobalStatistics, ASaveOfAPlayerThatPlaysOnStoresItsLifeSoFarWithoutAddingIt) {
  StatsWorld w;
  const ecs::Entity p = w.player(7, "u1");
  const auto snapshot = [&](stats::UserStatisticsData life) {
    w.world.fetch_mut<ecs::EventChannel<AddGlobalStatisticEvent>>().write(
        AddGlobalStatisticEvent{"u1", p, std::move(life), 7, true});
  };
  snapshot(kills(3, 9));
  w.tick();
  EXPECT_TRUE(w.sent().empty()) << "no totals to save with yet";
  w.answer(p, Outcome<std::string>::done(R"({"kill":{"3":2}})"));
  w.tick();
  (void)w.shown(7);

  snapshot(kills(3, 1));
  w.tick();
  snapshot(kills(3, 4));
  w.tick();
  EXPECT_EQ(saved_texts(w.sent()),
            (std::vector<std::string>{
                R"({"kill":{"3":3},"build":{},"gather":{},"death":{},"suicide":0,"craft":{},"days_survived":0,"shop":{}})",
                R"({"kill":{"3":6},"build":{},"gather":{},"death":{},"suicide":0,"craft":{},"days_survived":0,"shop":{}})"}));
  EXPECT_TRUE(w.shown(7).empty());
  EXPECT_EQ(w.system.totals().at(7).kill, (stats::StatisticCounts{{3, 2}})) << "the totals are what was stored";

  w.die(p, 7, "u1", kills(3, 5));
  w.tick();
  EXPECT_EQ(saved_texts(w.sent()),
            std::vector<std::string>{
                R"({"kill":{"3":7},"build":{},"gather":{},"death":{},"suicide":0,"craft":{},"days_survived":0,"shop":{}})"});
}

// A save the store refused goes again a second later with the latest totals;
// an answered one is not sent again.
TEST(GlobalStatistics, ASaveTheStoreRefusedIsSentAgainASecondLater) {
  StatsWorld w;
  auto& time = w.world.fetch_mut<core::gameworld::Time>();
  time.total = 100.0;
  const ecs::Entity p = w.player(7, "u1");
  w.answer(p, Outcome<std::string>::done(R"({"kill":{"3":2}})"));
  w.tick();
  (void)w.shown(7);
  w.die(p, 7, "u1", kills(3, 1));
  w.tick();
  const auto first = saved_texts(w.sent());
  ASSERT_EQ(first.size(), 1u);
  const auto saved_answer = [&](bool done) {
    w.world.fetch_mut<ResponseQueue>().answers.push_back(response::UserEntitySaved{
        "u1", "stat", ecs::Entity{}, done ? Outcome<bool>::done(true) : Outcome<bool>::failed()});
  };
  saved_answer(false);
  w.tick();
  time.total = 100.9;
  w.tick();
  EXPECT_TRUE(w.sent().empty()) << "not before a second has passed";
  time.total = 101.05;
  w.tick();
  EXPECT_EQ(saved_texts(w.sent()), first);
  saved_answer(true);
  w.tick();
  time.total = 110.0;
  w.tick();
  EXPECT_TRUE(w.sent().empty()) << "a stored text is not sent again";
}

TEST(GlobalStatistics, ADeathOfAUserNoLongerCachedKeepsTheSumForTheQuit) {
  StatsWorld w;
  const ecs::Entity p = w.player(7, "u1");
  w.answer(p, Outcome<std::string>::empty());
  w.tick();
  EXPECT_EQ(w.shown(7).size(), 1u);
  w.world.fetch_mut<AuthCache>().users.erase("u1");
  w.die(p, 7, "u1", kills(3, 1));
  w.tick();
  EXPECT_TRUE(w.sent().empty());
  EXPECT_TRUE(w.world.fetch<network::AddressedMessageQueue>().entries.empty());
  EXPECT_EQ(w.system.totals().at(7).kill.at(3), 1u);

  // Cached again by the final quit: the death's kill is saved with the rest.
  w.world.fetch_mut<AuthCache>().users["u1"].data.id = "u1";
  w.quit(p, 7, std::string("u1"), kills(4, 1));
  w.tick();
  const auto saved = saved_texts(w.sent());
  ASSERT_EQ(saved.size(), 1u);
  const auto read = stats::read_user_statistics(saved[0]);
  ASSERT_TRUE(read);
  EXPECT_EQ(read->kill, (stats::StatisticCounts{{3, 1}, {4, 1}}));
}

TEST(GlobalStatistics, TheFinalQuitSavesAndDropsTheTotals) {
  struct Case {
    const char* what;
    std::optional<std::string> user;
    bool cached;
    bool saved;
    bool kept;
  };
  const Case cases[] = {
      {"cached user", std::string("u1"), true, true, false},
      {"user no longer cached", std::string("u1"), false, false, false},
      {"no user id", std::nullopt, true, false, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    StatsWorld w;
    const ecs::Entity p = w.player(7, "u1");
    w.answer(p, Outcome<std::string>::empty());
    w.tick();
    if (!c.cached) w.world.fetch_mut<AuthCache>().users.erase("u1");
    w.quit(p, 7, c.user, kills(3, 2));
    w.tick();
    const auto saved = saved_texts(w.sent());
    ASSERT_EQ(saved.size(), c.saved ? 1u : 0u);
    if (c.saved) {
      EXPECT_EQ(saved[0],
                R"({"kill":{"3":2},"build":{},"gather":{},"death":{},"suicide":0,"craft":{},"days_survived":0,"shop":{}})");
    }
    EXPECT_EQ(w.system.totals().contains(7), c.kept);
  }
}

// A stopping server quits every client in a termination step; the step this
// system registers after it saves their totals as a final quit does.
TEST(GlobalStatistics, AStoppingServerSavesTheTotalsOfThePlayersItQuits) {
  ecs::World world;
  auto queue = std::make_shared<RepositoryQueue>(16);
  ecs::ensure_access<GlobalStatisticsSystem>(world);
  world.insert_resource(RepositoryChannel{RepositorySender(queue)});
  auto& steps = world.insert_resource(core::gameworld::TerminationSteps{});
  steps.world_steps.push_back([](ecs::World& w) {  // the connection system's final quit of everyone
    w.fetch_mut<ecs::EventChannel<network::DisconnectedEvent>>().write(
        network::DisconnectedEvent{std::string("u1"), ecs::Entity{}, kills(3, 1), 7});
  });
  GlobalStatisticsSystem system;
  system.setup(world);
  ASSERT_EQ(world.fetch<core::gameworld::TerminationSteps>().world_steps.size(), 2u);

  const ecs::Entity p = world.create_entity();
  world.insert(p, id::IdComponent{7});
  world.fetch_mut<AuthCache>().users["u1"].data.id = "u1";
  world.maintain();
  world.fetch_mut<ResponseQueue>().answers.push_back(
      response::UserEntity{"stat", Outcome<std::string>::done(R"({"kill":{"3":4}})"), p});
  system.run(world);

  for (const auto& step : world.fetch<core::gameworld::TerminationSteps>().world_steps) step(world);
  std::vector<RepositoryRequest> sent;
  while (queue->size() > 0) sent.push_back(*queue->pop());
  EXPECT_EQ(saved_texts(sent),
            std::vector<std::string>{
                R"({"kill":{"3":5},"build":{},"gather":{},"death":{},"suicide":0,"craft":{},"days_survived":0,"shop":{}})"});
  EXPECT_TRUE(system.totals().empty());
}

// A full request queue loses nothing: what it refused goes first on the next run.
TEST(GlobalStatistics, RequestsRefusedByAFullQueueGoOutInOrderNextRun) {
  StatsWorld w(1);
  const ecs::Entity a = w.player(7, "u1");
  const ecs::Entity b = w.player(8, "u2");
  w.login(a);
  w.login(b);
  w.tick();
  EXPECT_EQ(w.system.requests_waiting(), 1u);
  auto sent = w.sent();
  ASSERT_EQ(sent.size(), 1u);
  EXPECT_EQ(std::get<request::GetUserEntity>(sent[0]).uid, "u1");
  w.tick();
  sent = w.sent();
  ASSERT_EQ(sent.size(), 1u);
  EXPECT_EQ(std::get<request::GetUserEntity>(sent[0]).uid, "u2");
  EXPECT_EQ(w.system.requests_waiting(), 0u);
}

}  // namespace global_statistics_cases
}  // namespace velmoran::modules::authentication
