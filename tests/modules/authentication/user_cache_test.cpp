// The user cache: logins merged into cached records, the entity links kept in
// step with the users' entity lists, and the end of idle sessions.
#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/ecs/world.h"
#include "core/gameworld/log_capture.h"
#include "modules/authentication/user_cache.h"

namespace velmoran::modules::authentication {
namespace user_cache_cases {

backend::UserData account(std::string id, std::int32_t coins, std::int32_t coins_age, std::string session = "s") {
  backend::UserData data;
  data.id = std::move(id);
  data.coins = coins;
  data.coins_age = coins_age;
  data.session_token = std::move(session);
  data.level = 7;
  data.experience = 70;
  return data;
}

// A world with the user links and the cache, and a helper that logs a user in
// on a new live entity the way the authentication system does.
struct CacheWorld {
  ecs::World world;

  CacheWorld() {
    world.register_component<AuthenticationComponent>();
    world.insert_resource(AuthCache{});
  }

  UserCache cache() { return UserCache::of(world); }
  AuthCache& auth() { return world.fetch_mut<AuthCache>(); }

  ecs::Entity login(const backend::UserData& data) {
    const ecs::Entity e = world.create_entity();
    world.insert(e, AuthenticationComponent{data.id});
    auth_cache_insert(auth(), data, e);
    return e;
  }
};

std::vector<ecs::Entity> listed(const AuthCache& cache, const std::string& id) {
  auto entities = user_entities_lookup(cache, id);
  return {entities.begin(), entities.end()};
}

TEST(AuthCacheInsert, AFirstLoginMakesAFreshRecord) {
  CacheWorld w;
  const ecs::Entity e = w.login(account("u1", 50, 3));
  const CachedUser& user = w.auth().users.at("u1");
  EXPECT_EQ(user.data.coins, 50);
  EXPECT_EQ(listed(w.auth(), "u1"), std::vector<ecs::Entity>{e});
  EXPECT_EQ(user.best_level, 7);
  EXPECT_EQ(user.best_experience, 70);
  EXPECT_TRUE(user.coins_changed);
  EXPECT_EQ(user.idle_seconds, 0.0);
}

TEST(AuthCacheInsert, ASecondLoginKeepsTheNewerBalanceAndTheSessionState) {
  struct Case {
    std::int32_t second_age;
    std::int32_t expected_coins;
    std::int32_t expected_age;
    bool expected_changed;
  };
  // The cached record holds 100 coins of age 10.
  for (const Case& c : {Case{9, 100, 10, false}, Case{10, 40, 10, true}, Case{11, 40, 11, true}}) {
    SCOPED_TRACE(c.second_age);
    CacheWorld w;
    const ecs::Entity first = w.login(account("u1", 100, 10));
    CachedUser& cached = w.auth().users.at("u1");
    cached.coins_changed = false;
    cached.idle_seconds = 0.5;
    cached.best_level = 30;
    cached.rank_sync_in_flight = true;
    cached.prestige_pending = true;
    cached.pending_coin_changes.push_back({first, 5});

    const ecs::Entity second = w.login(account("u1", 40, c.second_age, "fresh"));
    const CachedUser& user = w.auth().users.at("u1");
    EXPECT_EQ(user.data.coins, c.expected_coins);
    EXPECT_EQ(user.data.coins_age, c.expected_age);
    EXPECT_EQ(user.coins_changed, c.expected_changed);
    EXPECT_EQ(user.data.session_token, "fresh");
    EXPECT_EQ(listed(w.auth(), "u1"), (std::vector<ecs::Entity>{first, second}));
    EXPECT_EQ(user.idle_seconds, 0.5);
    EXPECT_EQ(user.best_level, 30);
    EXPECT_TRUE(user.rank_sync_in_flight);
    EXPECT_TRUE(user.prestige_pending);
    EXPECT_EQ(user.pending_coin_changes.size(), 1u);
  }
}

TEST(AuthCacheInsert, TheEntityListGrowsPastFourEntries) {
  CacheWorld w;
  std::vector<ecs::Entity> entities;
  for (int i = 0; i < 6; ++i) entities.push_back(w.login(account("u1", 0, 0)));
  EXPECT_EQ(listed(w.auth(), "u1"), entities);
}

TEST(UserCacheLookups, AnswerNoneForUnknownUsersAndDeadOrUnlinkedEntities) {
  CacheWorld w;
  const ecs::Entity linked = w.login(account("u1", 0, 0));
  const ecs::Entity unlinked = w.world.create_entity();
  const ecs::Entity dead = w.login(account("u2", 0, 0));
  w.world.delete_entity(dead);
  w.world.maintain();

  UserCache cache = w.cache();
  ASSERT_NE(user_cache_get(cache, linked), nullptr);
  EXPECT_EQ(user_cache_get(cache, linked)->data.id, "u1");
  EXPECT_EQ(&user_cache_get_dense(cache, linked.index), user_cache_get(cache, linked));
  EXPECT_EQ(&user_cache_get_2(cache, linked.index), user_cache_get(cache, linked));
  EXPECT_EQ(user_cache_get(cache, unlinked), nullptr);
  EXPECT_EQ(user_cache_get(cache, dead), nullptr);

  EXPECT_EQ(user_cache_lookup(w.auth(), "u1"), &w.auth().users.at("u1"));
  EXPECT_EQ(user_cache_lookup(w.auth(), "nobody"), nullptr);
  EXPECT_TRUE(listed(w.auth(), "nobody").empty());
  EXPECT_FALSE(find_cached_user(w.auth(), std::nullopt));
  EXPECT_FALSE(find_cached_user(w.auth(), std::string("nobody")));
  const auto found = find_cached_user(w.auth(), std::string("u1"));
  ASSERT_TRUE(found);
  EXPECT_EQ(found->first, "u1");
  EXPECT_EQ(found->second, &w.auth().users.at("u1"));
}

TEST(UserCacheDeathTest, AnEntityLinkedToAnUncachedUserStopsTheProgram) {
  // One death test per lookup that must stop: the link outlived its record.
  const auto broken = [](auto&& lookup) {
    CacheWorld w;
    const ecs::Entity e = w.login(account("u1", 0, 0));
    w.auth().users.clear();
    UserCache cache = w.cache();
    lookup(cache, e);
  };
  EXPECT_DEATH(broken([](UserCache& c, ecs::Entity e) { user_cache_get(c, e); }), "User cache is missing");
  EXPECT_DEATH(broken([](UserCache& c, ecs::Entity e) { user_cache_get_dense(c, e.index); }),
               "User cache is missing");
  EXPECT_DEATH(broken([](UserCache& c, ecs::Entity e) { user_cache_get_2(c, e.index); }), "User cache is missing");
}

TEST(DetachUserOnLogout, TakesTheLinkOffAndTheEntityOutOfItsUsersList) {
  CacheWorld w;
  const ecs::Entity leaving = w.login(account("u1", 0, 0));
  const ecs::Entity staying = w.login(account("u1", 0, 0));
  const ecs::Entity unlinked = w.world.create_entity();
  UserCache cache = w.cache();

  EXPECT_EQ(detach_user_on_logout(cache, leaving), &w.auth().users.at("u1"));
  EXPECT_FALSE(w.world.has<AuthenticationComponent>(leaving));
  EXPECT_EQ(listed(w.auth(), "u1"), std::vector<ecs::Entity>{staying});

  // A second logout of the same entity, and an entity that never had a link, change nothing.
  EXPECT_EQ(detach_user_on_logout(cache, leaving), nullptr);
  EXPECT_EQ(detach_user_on_logout(cache, unlinked), nullptr);
  EXPECT_EQ(listed(w.auth(), "u1"), std::vector<ecs::Entity>{staying});

  // The user left the cache while the entity still carried the link: the link goes, nothing else.
  w.auth().users.clear();
  EXPECT_EQ(detach_user_on_logout(cache, staying), nullptr);
  EXPECT_FALSE(w.world.has<AuthenticationComponent>(staying));
}

TEST(UnregisterUserEntity, RemovesEveryOccurrenceAndLeavesUnknownUsersAlone) {
  CacheWorld w;
  const ecs::Entity e = w.login(account("u1", 0, 0));
  const ecs::Entity other = w.world.create_entity();
  CachedUser& user = w.auth().users.at("u1");
  user.entities.push_back(other);
  user.entities.push_back(e);
  EXPECT_EQ(unregister_user_entity(w.auth(), "u1", e), &user);
  EXPECT_EQ(listed(w.auth(), "u1"), std::vector<ecs::Entity>{other});
  EXPECT_EQ(unregister_user_entity(w.auth(), "nobody", other), nullptr);
  EXPECT_EQ(w.auth().users.size(), 1u);
}

TEST(UserCacheReplaceEntity, MovesTheLinkAndTheListEntryToTheSuccessor) {
  CacheWorld w;
  const ecs::Entity first = w.login(account("u1", 0, 0));
  const ecs::Entity old_entity = w.login(account("u1", 0, 0));
  const ecs::Entity successor = w.world.create_entity();
  UserCache cache = w.cache();

  user_cache_replace_entity(cache, old_entity, successor);
  EXPECT_EQ(listed(w.auth(), "u1"), (std::vector<ecs::Entity>{first, successor}));
  EXPECT_FALSE(w.world.has<AuthenticationComponent>(old_entity));
  ASSERT_TRUE(w.world.has<AuthenticationComponent>(successor));
  EXPECT_EQ(w.world.get<AuthenticationComponent>(successor)->user_id, "u1");
}

TEST(UserCacheReplaceEntity, ChangesNothingWhenTheOldEntityIsNotListed) {
  CacheWorld w;
  const ecs::Entity listed_entity = w.login(account("u1", 0, 0));
  const ecs::Entity stray = w.world.create_entity();
  w.world.insert(stray, AuthenticationComponent{"u1"});
  const ecs::Entity successor = w.world.create_entity();
  UserCache cache = w.cache();

  user_cache_replace_entity(cache, stray, successor);
  EXPECT_EQ(listed(w.auth(), "u1"), std::vector<ecs::Entity>{listed_entity});
  EXPECT_TRUE(w.world.has<AuthenticationComponent>(stray));
  EXPECT_FALSE(w.world.has<AuthenticationComponent>(successor));

  // Neither does an old entity without a link.
  user_cache_replace_entity(cache, successor, stray);
  EXPECT_EQ(listed(w.auth(), "u1"), std::vector<ecs::Entity>{listed_entity});
}

TEST(UserCacheReplaceEntity, ADeadSuccessorKeepsTheListEntryAndIsLogged) {
  velmoran::testing::LogCapture log;
  CacheWorld w;
  const ecs::Entity old_entity = w.login(account("u1", 0, 0));
  const ecs::Entity dead = w.world.create_entity();
  w.world.delete_entity(dead);
  w.world.maintain();
  UserCache cache = w.cache();

  user_cache_replace_entity(cache, old_entity, dead);
  EXPECT_EQ(listed(w.auth(), "u1"), std::vector<ecs::Entity>{dead});
  EXPECT_FALSE(w.world.has<AuthenticationComponent>(old_entity));
  EXPECT_NE(log.text().find("error|velmoran::modules::authentication::auth_data|Error replacing entity in "
                            "UserCache, can't add component to new Entity: "),
            std::string::npos)
      << log.text();
}

// ---- end of idle sessions ----

struct SessionQueue {
  std::shared_ptr<RepositoryQueue> queue = std::make_shared<RepositoryQueue>();
  RepositorySender sender{queue};

  std::vector<request::FinishSession> taken() {
    std::vector<request::FinishSession> out;
    while (queue->size() > 0) {
      std::optional<RepositoryRequest> r = queue->pop();
      if (const auto* finish = std::get_if<request::FinishSession>(&*r)) out.push_back(*finish);
    }
    return out;
  }
};

TEST(FinishTimedOutSessions, AUserWithoutEntitiesIsFinishedOnceAfterMoreThanASecond) {
  velmoran::testing::LogCapture log;
  CacheWorld w;
  SessionQueue q;
  const ecs::Entity e = w.login(account("u1", 0, 0, "token-1"));
  w.login(account("u2", 0, 0));  // stays connected throughout
  UserCache cache = w.cache();
  detach_user_on_logout(cache, e);

  const std::vector<double> idle_before_tick = {0.0, 0.25, 0.5, 0.75, 1.0};
  for (double idle : idle_before_tick) {
    ASSERT_EQ(w.auth().users.at("u1").idle_seconds, idle);
    finish_timed_out_sessions(w.auth(), w.world.entities(), 0.25, q.sender);
    EXPECT_TRUE(q.taken().empty()) << "finished early at idle " << idle;
  }
  EXPECT_EQ(w.auth().users.at("u1").idle_seconds, 1.25);
  finish_timed_out_sessions(w.auth(), w.world.entities(), 0.25, q.sender);
  const auto finished = q.taken();
  ASSERT_EQ(finished.size(), 1u);
  EXPECT_EQ(finished[0].uid, "u1");
  EXPECT_EQ(finished[0].session_token, "token-1");
  EXPECT_FALSE(w.auth().users.contains("u1"));
  EXPECT_NE(log.text().find("info|velmoran::modules::authentication::authentication|Finish session for u1"),
            std::string::npos)
      << log.text();

  for (int tick = 0; tick < 10; ++tick) finish_timed_out_sessions(w.auth(), w.world.entities(), 0.25, q.sender);
  EXPECT_TRUE(q.taken().empty());
  EXPECT_TRUE(w.auth().users.contains("u2"));
  EXPECT_EQ(w.auth().users.at("u2").idle_seconds, 0.0);
}

TEST(FinishTimedOutSessions, AReconnectWithinTheSecondKeepsTheRecordAndResetsTheIdleTime) {
  CacheWorld w;
  SessionQueue q;
  UserCache cache = w.cache();
  const ecs::Entity e = w.login(account("u1", 100, 10));
  w.auth().users.at("u1").pending_coin_changes.push_back({e, 3});
  detach_user_on_logout(cache, e);
  for (int tick = 0; tick < 4; ++tick) finish_timed_out_sessions(w.auth(), w.world.entities(), 0.25, q.sender);
  EXPECT_EQ(w.auth().users.at("u1").idle_seconds, 1.0);

  w.login(account("u1", 100, 10));
  finish_timed_out_sessions(w.auth(), w.world.entities(), 0.25, q.sender);
  const CachedUser& user = w.auth().users.at("u1");
  EXPECT_EQ(user.idle_seconds, 0.0);
  EXPECT_EQ(user.pending_coin_changes.size(), 1u);
  EXPECT_TRUE(q.taken().empty());
}

TEST(FinishTimedOutSessions, ARefusedSendStillEndsTheSession) {
  CacheWorld w;
  SessionQueue q;
  q.queue->close(std::chrono::steady_clock::now());
  UserCache cache = w.cache();
  detach_user_on_logout(cache, w.login(account("u1", 0, 0)));
  for (int tick = 0; tick < 6; ++tick) finish_timed_out_sessions(w.auth(), w.world.entities(), 0.25, q.sender);
  EXPECT_TRUE(w.auth().users.empty());

  // A sender without a queue behind it is refused the same way.
  detach_user_on_logout(cache, w.login(account("u2", 0, 0)));
  for (int tick = 0; tick < 6; ++tick) finish_timed_out_sessions(w.auth(), w.world.entities(), 0.25, RepositorySender{});
  EXPECT_TRUE(w.auth().users.empty());
}

TEST(FinishTimedOutSessions, AnEntityThatDiedInTheListDoesNotKeepTheSession) {
  CacheWorld w;
  SessionQueue q;
  const ecs::Entity e = w.login(account("u1", 0, 0));
  w.world.delete_entity(e);
  w.world.maintain();
  for (int tick = 0; tick < 5; ++tick) finish_timed_out_sessions(w.auth(), w.world.entities(), 0.25, q.sender);
  EXPECT_TRUE(q.taken().empty());
  finish_timed_out_sessions(w.auth(), w.world.entities(), 0.25, q.sender);
  ASSERT_EQ(q.taken().size(), 1u);
  EXPECT_FALSE(w.auth().users.contains("u1"));
}

}  // namespace user_cache_cases
}  // namespace velmoran::modules::authentication
