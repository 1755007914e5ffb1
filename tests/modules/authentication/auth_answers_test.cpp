// The authentication system applying the repository's answers, and its
// set-up with a real worker: disconnects, the answer queue and the pings.
#include <gtest/gtest.h>

#include <chrono>
#include <optional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "modules/admin/components.h"
#include "modules/authentication/auth_world.h"
#include "modules/authentication/store_fixture.h"
#include "modules/gameevents/components.h"
#include "modules/network/protos/auth.msg.h"
#include "modules/network/protos/main.msg.h"

namespace velmoran::modules::authentication {
namespace auth_answers_cases {

using testing::AuthWorld;
using MT = protos::MessageType;

backend::UserData account(std::string id) {
  backend::UserData user;
  user.id = std::move(id);
  user.unlocked_recipes = {1, 2};
  user.unlocked_buildings = {3};
  user.unlocked_skins = {4};
  user.unlocked_item_skins = {{5, {6, 7}}};
  return user;
}

TEST(AuthAnswers, FailureKindsCloseOrKeepThePendingLogin) {
  struct Case {
    std::uint8_t kind;
    bool connected;
    bool force;
    bool entry_kept;
    bool quick_answer;
  };
  const Case cases[] = {
      {0, true, false, true, false},  {1, true, false, false, true}, {1, true, true, false, false},
      {2, true, false, false, false}, {3, true, false, false, false},
      // Gone entities: only kinds 2 and 3 still close the entry.
      {0, false, false, true, false}, {1, false, false, true, false}, {2, false, false, false, false},
      {3, false, false, false, false},
  };
  for (const Case& c : cases) {
    AuthWorld w;
    const ecs::Entity e = w.connect();
    const std::string token = w.system->register_pending_request(e, {pending::Quick{"k", c.force}, w.now, e});
    if (!c.connected) w.world.write<network::NetworkComponent>().remove(e);
    w.system->apply_answer(w.world, token, e, AuthFailure{c.kind});
    const std::string label = "kind " + std::to_string(c.kind) + (c.connected ? "" : " gone") + (c.force ? " force" : "");
    EXPECT_EQ(w.system->pending_by_token().contains(token), c.entry_kept) << label;
    if (!c.connected) continue;
    if (c.quick_answer) {
      ASSERT_EQ(w.outgoing_types(e), std::vector<MT>{MT::ResponseAuthenticationData}) << label;
      const auto* answer = w.net(e).outgoing[0].as<protos::ResponseAuthenticationData>();
      EXPECT_EQ(answer->mode, "quick");
      EXPECT_EQ(answer->url, "");
    } else {
      EXPECT_TRUE(w.net(e).outgoing.empty()) << label;
    }
  }
}

TEST(AuthAnswers, StoreOutcomesOtherThanDoneAreFailureKindTwo) {
  EXPECT_EQ(std::get<AuthFailure>(auth_answer_result(Outcome<backend::UserData>::empty())).kind, 2);
  EXPECT_EQ(std::get<AuthFailure>(auth_answer_result(Outcome<backend::UserData>::failed())).kind, 2);
  EXPECT_EQ(std::get<backend::UserData>(auth_answer_result(Outcome<backend::UserData>::done(account("u")))).id, "u");
}

TEST(AuthAnswers, SuccessLinksTheUserAndSendsAuthorizedThenTheUnlockLists) {
  AuthWorld w;
  const ecs::Entity e = w.connect(entities::EntityType::Player, "Streamer");
  const std::string token = w.system->register_pending_request(e, {pending::Quick{"k"}, w.now, e});
  backend::UserData user = account("u1");
  user.badges = {2, 0, 99};
  user.youtube_channel_names = {"SomeoneElse"};
  user.is_paying = true;
  w.system->apply_answer(w.world, token, e, user);

  EXPECT_FALSE(w.system->pending_by_token().contains(token));
  ASSERT_NE(w.world.get<AuthenticationComponent>(e), nullptr);
  EXPECT_EQ(w.world.get<AuthenticationComponent>(e)->user_id, "u1");
  ASSERT_TRUE(w.world.fetch<AuthCache>().users.contains("u1"));
  EXPECT_EQ(w.world.get<BadgeComponent>(e)->badges.value, std::vector<BadgeKind>{0});

  EXPECT_EQ(w.outgoing_types(e), (std::vector<MT>{MT::Authorized, MT::UnlockItems, MT::UnlockBuildings,
                                                  MT::UnlockSkins, MT::UnlockItemSkins}));
  const auto& out = w.net(e).outgoing;
  const auto* authorized = out[0].as<protos::Authorized>();
  EXPECT_EQ(authorized->uid, "u1");
  EXPECT_EQ(backend::UserData::from_json(authorized->data).value(), user);
  EXPECT_EQ(out[1].as<protos::UnlockItems>()->items, (std::vector<std::int32_t>{1, 2}));
  EXPECT_FALSE(out[1].as<protos::UnlockItems>()->is_notify);
  EXPECT_EQ(out[2].as<protos::UnlockBuildings>()->buildings, std::vector<std::int32_t>{3});
  EXPECT_EQ(out[3].as<protos::UnlockSkins>()->skins, std::vector<std::int32_t>{4});
  const auto& item_skins = out[4].as<protos::UnlockItemSkins>()->items;
  ASSERT_EQ(item_skins.size(), 1u);
  EXPECT_EQ(item_skins[0].item, 5);
  EXPECT_EQ(item_skins[0].skins, (std::vector<std::int32_t>{6, 7}));

  ASSERT_EQ(w.authorized().size(), 1u);
  const auto analytics = w.analytics();
  ASSERT_EQ(analytics.size(), 2u);
  EXPECT_FALSE(analytics[0].name.has_value());
  EXPECT_EQ(analytics[0].properties, (std::unordered_map<std::string, std::string>{{"user_id", "u1"},
                                                                                   {"is_paying", "true"},
                                                                                   {"is_youtuber", "false"},
                                                                                   {"is_developer", "true"},
                                                                                   {"is_friend", "false"},
                                                                                   {"is_cup", "false"}}));
  EXPECT_EQ(analytics[1].name, "player_authorized");
  EXPECT_TRUE(analytics[1].properties.empty());

  // A second success for the now known user is dropped.
  w.net(e).outgoing.clear();
  w.system->apply_answer(w.world, "other-token", e, account("u2"));
  EXPECT_TRUE(w.net(e).outgoing.empty());
  EXPECT_EQ(w.world.get<AuthenticationComponent>(e)->user_id, "u1");
  EXPECT_TRUE(w.authorized().empty());
}

// A paying user signing in while Premium events run keeps premium at least
// until the latest of them finishes; nobody else's date changes.
TEST(AuthAnswers, PremiumEventsExtendAPayingUsersPremium) {
  using Type = gameevents::GameEventKind::Type;
  const backend::UtcTime expires = backend::utc_time_from_civil(2025, 1, 1, 0, 0, 0);
  const auto at = [](int day) {
    return backend::to_event_time(backend::utc_time_from_civil(2025, 1, day, 12, 0, 0, 250'000'000));
  };
  struct Case {
    const char* name;
    bool paying;
    std::vector<std::pair<Type, int>> events;  // kind, finish day in January 2025
    std::optional<int> expected_day;           // none: the account's own date
  };
  const Case cases[] = {
      {"premium until the 5th", true, {{Type::Premium, 5}}, 5},
      {"the later of two premium events", true, {{Type::Premium, 3}, {Type::Premium, 9}}, 9},
      {"not paying", false, {{Type::Premium, 5}}, std::nullopt},
      {"no premium event", true, {{Type::Sale, 5}}, std::nullopt},
      {"premium ending before the account's own", true, {{Type::Premium, 0}}, std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    AuthWorld w;
    auto& manager = w.world.insert_resource(gameevents::EventManager{});
    int n = 0;
    for (const auto& [type, day] : c.events) {
      const std::string id = "e" + std::to_string(n++);
      manager.active[id] = gameevents::GameEvent{id, "", "", at(1), day == 0 ? at(1) - std::chrono::hours(48) : at(day),
                                                 gameevents::GameEventKind{type, 1.0f}};
    }
    const ecs::Entity e = w.connect(entities::EntityType::Player, "Payer");
    backend::UserData user = account("u1");
    user.is_paying = c.paying;
    user.premium_expire_date = expires;
    w.system->apply_answer(w.world, "t", e, user);

    const backend::UtcTime expected =
        c.expected_day ? backend::to_utc_time(at(*c.expected_day)) : expires;
    const auto* authorized = w.net(e).outgoing.at(0).as<protos::Authorized>();
    ASSERT_NE(authorized, nullptr);
    EXPECT_EQ(backend::UserData::from_json(authorized->data).value().premium_expire_date, expected);
    EXPECT_EQ(w.world.fetch<AuthCache>().users.at("u1").data.premium_expire_date, expected);
  }
}

TEST(AuthAnswers, APlayerLoginKicksTheUsersOtherPlayerButASpectatorLoginDoesNot) {
  for (const auto kind : {entities::EntityType::Player, entities::EntityType::Spectator}) {
    AuthWorld w;
    const ecs::Entity playing = w.connect(entities::EntityType::Player);
    const ecs::Entity other_user = w.connect(entities::EntityType::Player);
    const ecs::Entity watching = w.connect(entities::EntityType::Spectator);  // same user, no player: stays
    w.world.insert(playing, AuthenticationComponent{"u1"});
    w.world.insert(other_user, AuthenticationComponent{"u2"});
    w.world.insert(watching, AuthenticationComponent{"u1"});
    w.world.maintain();
    const ecs::Entity second = w.connect(kind);
    w.system->apply_answer(w.world, "token", second, account("u1"));
    const auto kicks = w.kicks();
    if (kind == entities::EntityType::Player) {
      ASSERT_EQ(kicks.size(), 1u);
      EXPECT_EQ(kicks[0].entity, playing);
      EXPECT_EQ(kicks[0].reason, "Enter on this server in player state.");
    } else {
      EXPECT_TRUE(kicks.empty());
    }
    EXPECT_EQ(w.outgoing_types(second).front(), MT::Authorized);
  }
}

// A banned user who came in as a guest player and signs in afterwards is
// kicked and not signed in; its spectator (not playing) signs in as usual,
// and network spawn then refuses it.
TEST(AuthAnswers, ABannedUsersPlayerIsKickedAtSignIn) {
  for (const auto kind : {entities::EntityType::Player, entities::EntityType::Spectator}) {
    AuthWorld w;
    auto& bans = w.world.insert_resource(admin::BanList{});
    bans.until["u1"] = 1e9;
    bans.until["u2"] = 0.0;  // ended
    const ecs::Entity guest = w.connect(kind);
    w.system->apply_answer(w.world, "token", guest, account("u1"));
    const auto kicks = w.kicks();
    if (kind == entities::EntityType::Player) {
      ASSERT_EQ(kicks.size(), 1u);
      EXPECT_EQ(kicks[0].entity, guest);
      EXPECT_EQ(kicks[0].reason, "Banned by Administrator");
      EXPECT_FALSE(w.world.has<AuthenticationComponent>(guest));
    } else {
      EXPECT_TRUE(kicks.empty());
      EXPECT_TRUE(w.world.has<AuthenticationComponent>(guest));
    }
    const ecs::Entity lifted = w.connect(entities::EntityType::Player);
    w.system->apply_answer(w.world, "token", lifted, account("u2"));
    EXPECT_TRUE(w.kicks().empty()) << "an ended ban keeps nobody out";
  }
}

TEST(AuthAnswers, AnAnswerForAGoneEntityChangesNothing) {
  AuthWorld w;
  const ecs::Entity e = w.connect();
  w.world.delete_entity(e);
  w.world.maintain();
  w.system->apply_answer(w.world, "token", e, account("u1"));
  EXPECT_TRUE(w.world.fetch<AuthCache>().users.empty());
  EXPECT_TRUE(w.authorized().empty());
}

// With the real worker (its store on a temporary file) and a request handler
// the test writes.
struct WorkerWorld : AuthWorld {
  explicit WorkerWorld(RepositoryHandler handler) {
    const auto dir = testing::fresh_temp_dir("velmoran_auth_system_");
    RepositoryWorkerOptions options;
    options.store = testing::store_options(dir, "http://127.0.0.1:9");
    options.handler = std::move(handler);
    world.insert_resource(RepositoryWorkerLaunch{std::move(options)});
    world.insert_resource(core::gameworld::TerminationSteps{});
    system->setup(world);
  }
  // Ticks until an answer of kind A is in the queue (the worker answers on its own thread).
  template <class A>
  bool tick_until_answer() {
    for (int i = 0; i < 2000; ++i) {
      tick();
      for (const auto& answer : world.fetch<ResponseQueue>().answers) {
        if (std::holds_alternative<A>(answer)) return true;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return false;
  }
};

TEST(AuthWorker, AnswersReachTheQueueForOneTickAndApply) {
  WorkerWorld w([](backend::SqliteLocalClient&, const RepositoryRequest& r, bool) -> RepositoryResult {
    if (const auto* q = std::get_if<request::QuickAuthenticate>(&r)) {
      return RepositoryResponse(
          response::Authenticated{q->uid, Outcome<backend::UserData>::done(account("u9")), q->entity});
    }
    return NoAnswer{};
  });
  EXPECT_EQ(w.world.fetch<core::gameworld::TerminationSteps>().steps.size(), 1u);
  const ecs::Entity e = w.connect();
  w.receive(e, [] {
    protos::RequestKeyAuthentication m;
    m.qkey = "key";
    return m;
  }());
  ASSERT_TRUE(w.tick_until_answer<response::Authenticated>());
  EXPECT_EQ(w.world.get<AuthenticationComponent>(e)->user_id, "u9");
  w.tick();
  EXPECT_TRUE(w.world.fetch<ResponseQueue>().answers.empty());  // gone after one tick
  for (auto& step : w.world.fetch_mut<core::gameworld::TerminationSteps>().steps) step();
}

TEST(AuthWorker, PingsAreChartedUnlessTheirTextIsNoNumber) {
  for (const bool garbled : {false, true}) {
    WorkerWorld w([garbled](backend::SqliteLocalClient&, const RepositoryRequest& r, bool) -> RepositoryResult {
      if (const auto* ping = std::get_if<request::Ping>(&r)) {
        return RepositoryResponse(response::Pong{garbled ? "soon" : ping->text});
      }
      return NoAnswer{};
    });
    ASSERT_TRUE(w.tick_until_answer<response::Pong>());
    const auto& chart = w.world.fetch<core::gameworld::AuthChart>().chart;
    std::lock_guard lock(chart->mutex);
    EXPECT_EQ(chart->chart.current.contains("ping_absolute"), !garbled);
    if (!garbled) {
      EXPECT_GT(chart->chart.current.at("ping_total"), 0);
    }
    EXPECT_GE(chart->chart.current.at("Ping"), 1);  // the worker counts the kind
  }
}

TEST(AuthWorker, AStoreThatCantBeOpenedStopsTheStartUpNamingTheFile) {
  AuthWorld w;
  RepositoryWorkerOptions options;
  options.store = testing::store_options("/nonexistent/velmoran", "http://127.0.0.1:9");
  w.world.insert_resource(RepositoryWorkerLaunch{std::move(options)});
  EXPECT_DEATH(w.system->setup(w.world), "Can't open the local store \"/nonexistent/velmoran/data.sqlite\": .+");
}

TEST(AuthWorker, ADisconnectDropsThePendingLogin) {
  WorkerWorld w([](backend::SqliteLocalClient&, const RepositoryRequest&, bool) -> RepositoryResult {
    return NoAnswer{};
  });
  const ecs::Entity e = w.connect();
  w.receive(e, [] {
    protos::RequestAuthenticationData m;
    m.mode = "m";
    return m;
  }());
  w.tick();
  ASSERT_EQ(w.system->pending_by_token().size(), 1u);
  w.world.write<network::NetworkComponent>().remove(e);
  w.tick();
  EXPECT_TRUE(w.system->pending_by_token().empty());
  EXPECT_TRUE(w.system->pending_by_entity().empty());
}

}  // namespace auth_answers_cases
}  // namespace velmoran::modules::authentication
