// Repository requests: the kind table, failure classification, and each
// kind's execution on a real local store.
#include "modules/authentication/repository.h"

#include <gtest/gtest.h>

#include <sqlite3.h>

#include <climits>

#include "backend_client/user_data_operations.h"
#include "modules/authentication/store_fixture.h"
#include "modules/authentication/user_entities.h"

namespace velmoran::modules::authentication {
namespace repository_cases {

using backend::BackendError;
using Cause = BackendError::Cause;

TEST(RepositoryRequestTable, NumbersAndNamesRoundTrip) {
  struct Case {
    RepositoryRequest request;
    std::size_t number;
    std::string_view name;
  };
  const std::vector<Case> cases = {
      {request::RestorePurchases{}, 0, "RestorePurchases"},
      {request::Ping{}, 2, "Ping"},
      {request::QuickAuthenticate{}, 5, "QuickAuthenticate"},
      {request::UnlockItemSkin{}, 13, "UnlockItemSkin"},
      {request::DeleteUserEntity{}, 17, "DeleteUserEntity"},
      {request::ShopTransaction{}, 23, "ShopTransaction"},
      {request::ChangeRank{}, 27, "ChangeRank"},
      {request::LogAuth{}, 35, "LogAuth"},
      {request::GetDropRates{}, 37, "GetDropRates"},
      {request::KeepRewards{}, 38, "KeepRewards"},
  };
  for (const auto& c : cases) {
    const auto kind = repository_request_kind(c.request);
    EXPECT_EQ(static_cast<std::size_t>(kind), c.number) << c.name;
    EXPECT_EQ(repository_request_name(kind), c.name);
    EXPECT_EQ(repository_request_kind(c.name), kind);
  }
  // Every number has a distinct name that leads back to it.
  for (std::size_t i = 0; i < kRepositoryRequestKinds; ++i) {
    const auto kind = static_cast<RepositoryRequestKind>(i);
    const auto name = repository_request_name(kind);
    ASSERT_FALSE(name.empty()) << i;
    EXPECT_EQ(repository_request_kind(name), kind) << name;
  }
  EXPECT_TRUE(repository_request_name(static_cast<RepositoryRequestKind>(kRepositoryRequestKinds)).empty());
  EXPECT_EQ(repository_request_kind("ping"), std::nullopt) << "names match exactly";
  EXPECT_EQ(repository_request_kind("error"), std::nullopt);
  EXPECT_EQ(std::variant_size_v<RepositoryResponse>, 20u);  // 19 answers and the stored bans
}

TEST(RepositoryFailureClassification, FollowsTheRulesInOrder) {
  BackendError deserialize;
  deserialize.kind = BackendError::Kind::deserialize_json;
  struct Case {
    const char* what;
    BackendError error;
    FailureClass with_retry;
    FailureClass last_attempt;
  };
  const std::vector<Case> cases = {
      {"empty", BackendError::empty(), FailureClass::empty, FailureClass::empty},
      {"refusal", BackendError::response(404), FailureClass::failed, FailureClass::failed},
      {"json", deserialize, FailureClass::failed, FailureClass::failed},
      {"status 500", BackendError::transport_status(500), FailureClass::failed, FailureClass::failed},
      {"status 503", BackendError::transport_status(503), FailureClass::retry, FailureClass::failed},
      {"timeout", BackendError::transport({Cause::other, Cause::timeout}), FailureClass::retry, FailureClass::failed},
      {"connect", BackendError::transport({Cause::other, Cause::connect}), FailureClass::retry, FailureClass::failed},
      {"other", BackendError::transport({Cause::other}), FailureClass::failed, FailureClass::failed},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(classify_backend_error(c.error, true), c.with_retry) << c.what;
    EXPECT_EQ(classify_backend_error(c.error, false), c.last_attempt) << c.what;
  }
  EXPECT_EQ(describe_backend_error(BackendError::empty()), "Empty");
  EXPECT_EQ(describe_backend_error(BackendError::response(404)), "ResponseError { code: 404, message: None }");
  EXPECT_EQ(describe_backend_error(BackendError::response(0, "no")), "ResponseError { code: 0, message: Some(\"no\") }");
}

class RepositoryOnStore : public testing::StoreSuite {
 protected:
  static RepositoryResult run(const RepositoryRequest& request, bool may_retry = true) {
    return handle_repository_request(*client_, request, may_retry);
  }
  template <class T>
  static T answer_of(const RepositoryRequest& request) {
    auto result = run(request);
    const auto* response = std::get_if<RepositoryResponse>(&result);
    if (response == nullptr || !std::holds_alternative<T>(*response)) {
      ADD_FAILURE() << "unexpected result kind for " << repository_request_name(repository_request_kind(request));
      return T{};
    }
    return std::get<T>(*response);
  }
  // Creates the account provider:id and answers its key.
  static std::string account(const std::string& id, std::int32_t coins = 0) {
    auto created = backend::get_or_create_user_data(*client_, "guest", id, "Ann", "srv");
    EXPECT_TRUE(created.has_value());
    EXPECT_TRUE(backend::set_coins(*client_, "guest:" + id, coins).has_value());
    return "guest:" + id;
  }
  static backend::UserData stored(const std::string& uid) {
    auto record = backend::load_user_data(*client_, uid);
    EXPECT_TRUE(record.has_value());
    return record ? *record : backend::UserData{};
  }
};

constexpr Entity kPlayer{7, 3};

TEST_F(RepositoryOnStore, KindsWithoutALocalOperationAnswerTheirFixedResults) {
  struct Case {
    RepositoryRequest request;
    std::optional<std::size_t> answer;  // response kind, or no answer
  };
  const std::vector<Case> cases = {
      {request::RestorePurchases{}, std::nullopt},
      {request::FinishSession{"guest:x", "s"}, std::nullopt},
      {request::SetModules{}, std::nullopt},
      {request::MarkCheater{}, std::nullopt},
      {request::BanUser{}, std::nullopt},
      {request::SetQuestViewed{}, std::nullopt},
      {request::InsertScore{}, std::nullopt},
      {request::LogAuth{}, std::nullopt},
      {request::IncreasePrestige{"guest:x", "s", {}, {}, kPlayer}, 16},
      {request::SteamAuthenticate{"guest:x", kPlayer}, 3},
      {request::GetUserQuests{"guest:x", kPlayer}, 5},
      {request::SetQuestProgress{"guest:x", "q1"}, 1},
      {request::SetQuestCompleted{"guest:x", "q2"}, 1},
      {request::TakeQuestRewards{"guest:x", "q3"}, 2},
      {request::GetRewards{kPlayer}, 12},
      {request::TakeRewards{"guest:x", "s", kPlayer}, 12},
      {request::TakeInboxEntry{kPlayer}, 13},
      {request::GetBounties{}, 14},
      {request::CheckBounty{"b1", kPlayer}, 15},
      {request::RewardBounty{"b2", kPlayer}, 15},
      {request::GetEvents{}, 17},
      {request::GetDropRates{}, 18},
  };
  for (const auto& c : cases) {
    for (const bool may_retry : {true, false}) {
      const auto name = repository_request_name(repository_request_kind(c.request));
      auto result = run(c.request, may_retry);
      if (!c.answer) {
        EXPECT_TRUE(std::holds_alternative<NoAnswer>(result)) << name;
        continue;
      }
      const auto* response = std::get_if<RepositoryResponse>(&result);
      ASSERT_NE(response, nullptr) << name;
      EXPECT_EQ(response->index(), *c.answer) << name;
    }
  }

  auto steam = answer_of<response::Authenticated>(request::SteamAuthenticate{"guest:x", kPlayer});
  EXPECT_EQ(steam.account.state, OutcomeState::empty);
  EXPECT_EQ(steam.uid, "guest:x");
  EXPECT_EQ(steam.entity, kPlayer);
  EXPECT_EQ(answer_of<response::UserQuests>(request::GetUserQuests{"guest:x", kPlayer}).quests.state,
            OutcomeState::failed);
  auto quest = answer_of<response::QuestUpdated>(request::SetQuestProgress{"guest:x", "q1"});
  EXPECT_EQ(quest.uid, "guest:x");
  EXPECT_EQ(quest.quest, "q1");
  EXPECT_EQ(answer_of<response::BountyResult>(request::CheckBounty{"b1", kPlayer}).bounty, "b1");
  EXPECT_EQ(answer_of<response::PrestigeIncreased>(request::IncreasePrestige{"u", "s", {}, {}, kPlayer}).result.state,
            OutcomeState::empty);
  auto events = answer_of<response::Events>(request::GetEvents{});
  EXPECT_EQ(events.events.state, OutcomeState::done);
  EXPECT_TRUE(events.events.value.empty());
  EXPECT_EQ(answer_of<response::DropRates>(request::GetDropRates{}).rates.state, OutcomeState::done);
  EXPECT_EQ(answer_of<response::Pong>(request::Ping{""}).text, "");
  EXPECT_EQ(answer_of<response::Pong>(request::Ping{"12:00"}).text, "12:00");
}

TEST_F(RepositoryOnStore, AuthenticateCreatesTheAccountAndQuickAuthenticateFindsIt) {
  request::Authenticate login;
  login.uid = "guest:auth1";
  login.user.id = "auth1";
  login.user.provider = "guest";
  login.user.name = "Bea";
  login.server = "srv-a";
  login.entity = kPlayer;
  auto first = answer_of<response::Authenticated>(login);
  ASSERT_EQ(first.account.state, OutcomeState::done);
  EXPECT_EQ(first.uid, "guest:auth1");
  EXPECT_EQ(first.entity, kPlayer);
  EXPECT_EQ(first.account.value.id, "guest:auth1");
  EXPECT_EQ(first.account.value.name, "Bea");
  EXPECT_EQ(stored("guest:auth1").latest_server, "srv-a");

  auto quick = answer_of<response::Authenticated>(
      request::QuickAuthenticate{"", first.account.value.access_token, "srv-b", kPlayer});
  ASSERT_EQ(quick.account.state, OutcomeState::done);
  EXPECT_EQ(quick.account.value.id, "guest:auth1");
  EXPECT_EQ(stored("guest:auth1").latest_server, "srv-b");

  auto unknown = answer_of<response::Authenticated>(request::QuickAuthenticate{"", "not a token", "srv", kPlayer});
  EXPECT_EQ(unknown.account.state, OutcomeState::empty);

  // A refused private-data fetch is final: Failed, never retried.
  backend_->set_reply({404, "", false, {}});
  auto result = run(login, true);
  backend_->set_reply({200, backend::signed_answer("{}", testing::kDataSecret), false, {}});
  ASSERT_TRUE(std::holds_alternative<RepositoryResponse>(result));
  EXPECT_EQ(std::get<response::Authenticated>(std::get<RepositoryResponse>(result)).account.state,
            OutcomeState::failed);
}

TEST_F(RepositoryOnStore, CoinRequestsRefuseOverspendingAndCountEveryChange) {
  const auto uid = account("coins1", 3);
  const auto age = stored(uid).coins_age;

  auto refused = answer_of<response::CoinsChanged>(request::ChangeCoins{uid, "s", kPlayer, -5, false});
  EXPECT_EQ(refused.coins.state, OutcomeState::failed);
  EXPECT_EQ(stored(uid).coins, 3);
  EXPECT_EQ(stored(uid).coins_age, age);

  auto spent = answer_of<response::CoinsChanged>(request::ChangeCoins{uid, "s", kPlayer, -3, false});
  ASSERT_EQ(spent.coins.state, OutcomeState::done);
  EXPECT_EQ(spent.coins.value, (CoinsValue{0, age + 1}));
  EXPECT_EQ(spent.entity, kPlayer);

  auto set = answer_of<response::CoinsChanged>(request::ChangeCoins{uid, "s", kPlayer, -10, true});
  EXPECT_EQ(set.coins.value, (CoinsValue{-10, age + 2})) << "a set is not checked";

  // The transactions: refusal leaves the account alone, results carry the sender's records.
  const auto shop_uid = account("coins2", 10);
  const auto shop_age = stored(shop_uid).coins_age;
  request::ShopTransaction shop{shop_uid, "s", {}, kPlayer, -11};
  shop.purchase[0] = 42;
  auto shop_refused = answer_of<response::ShopTransactionDone>(shop);
  EXPECT_EQ(shop_refused.coins.state, OutcomeState::failed);
  EXPECT_EQ(shop_refused.purchase[0], 42);
  EXPECT_EQ(stored(shop_uid).coins, 10);
  shop.delta = -4;
  EXPECT_EQ(answer_of<response::ShopTransactionDone>(shop).coins.value, (CoinsValue{6, shop_age + 1}));

  request::RepairTransaction repair{{}, shop_uid, "s", kPlayer, -6};
  repair.repair[31] = 9;
  auto repaired = answer_of<response::RepairTransactionDone>(repair);
  EXPECT_EQ(repaired.coins.value, (CoinsValue{0, shop_age + 2}));
  EXPECT_EQ(repaired.repair[31], 9);

  auto slot = answer_of<response::SlotMachineTransactionDone>(request::SlotMachineTransaction{shop_uid, kPlayer, 25});
  EXPECT_EQ(slot.coins.value, (CoinsValue{25, shop_age + 3}));
  EXPECT_EQ(slot.delta, 25);

  // A credit past the largest balance is refused, never wrapped.
  ASSERT_TRUE(backend::set_coins(*client_, shop_uid, INT_MAX).has_value());
  auto past_top = answer_of<response::SlotMachineTransactionDone>(request::SlotMachineTransaction{shop_uid, kPlayer, 1});
  EXPECT_EQ(past_top.coins.state, OutcomeState::failed);
  EXPECT_EQ(stored(shop_uid).coins, INT_MAX);

  // No account: Empty.
  EXPECT_EQ(answer_of<response::ShopTransactionDone>(request::ShopTransaction{"guest:none", "s", {}, kPlayer, 1})
                .coins.state,
            OutcomeState::empty);
}

TEST_F(RepositoryOnStore, RankChangesOnlyUpwardsUnlessForced) {
  const auto uid = account("rank1");
  auto record = stored(uid);
  record.level = 5;
  record.experience = 100;
  ASSERT_TRUE(backend::store_user_data(*client_, record).has_value());
  const auto age = record.coins_age;

  struct Case {
    std::int32_t level, experience;
    bool force;
    OutcomeState expected;
    RankValue after;
    std::int32_t prestige = -1;  // the prestige the report was made at
  };
  // The stored account has prestige 0: a report made at another prestige
  // (held back while a prestige went first) is refused, forced or not.
  const std::vector<Case> cases = {
      {5, 100, false, OutcomeState::failed, {5, 100}},
      {4, 900, false, OutcomeState::failed, {5, 100}},
      {5, 101, false, OutcomeState::done, {5, 101}},
      {6, 0, false, OutcomeState::done, {6, 0}},
      {60, 950, false, OutcomeState::failed, {6, 0}, 1},
      {60, 950, true, OutcomeState::failed, {6, 0}, 1},
      {7, 0, false, OutcomeState::done, {7, 0}, 0},
      {1, 0, true, OutcomeState::done, {1, 0}},
  };
  for (const auto& c : cases) {
    auto changed = answer_of<response::RankChanged>(
        request::ChangeRank{uid, kPlayer, c.level, c.experience, c.force, c.prestige});
    EXPECT_EQ(changed.rank.state, c.expected) << c.level << "/" << c.experience;
    const auto now = stored(uid);
    EXPECT_EQ((RankValue{now.level, now.experience}), c.after) << c.level << "/" << c.experience;
    if (c.expected == OutcomeState::done) {
      EXPECT_EQ(changed.rank.value, c.after);
    }
  }
  EXPECT_EQ(stored(uid).coins_age, age) << "a rank change leaves the coin age alone";
}

TEST_F(RepositoryOnStore, UnlocksAreStoredWithoutAnAnswer) {
  const auto uid = account("unlock1");
  const std::vector<RepositoryRequest> unlocks = {
      request::UnlockRecipe{uid, "s", 11},
      request::UnlockBuilding{uid, "s", 12},
      request::UnlockSkin{uid, "s", 13},
      request::UnlockItemSkin{uid, "s", 14, 15},
      request::UnlockRecipe{"guest:missing", "s", 1},  // fails in the store, still no answer
  };
  for (const auto& unlock : unlocks) {
    for (const bool may_retry : {true, false}) {
      EXPECT_TRUE(std::holds_alternative<NoAnswer>(run(unlock, may_retry)));
    }
  }
  const auto record = stored(uid);
  EXPECT_EQ(record.unlocked_recipes, std::vector<std::int32_t>{11});
  EXPECT_EQ(record.unlocked_buildings, std::vector<std::int32_t>{12});
  EXPECT_EQ(record.unlocked_skins, std::vector<std::int32_t>{13});
  ASSERT_EQ(record.unlocked_item_skins.count(14), 1u);
  EXPECT_EQ(record.unlocked_item_skins.at(14), std::vector<std::int32_t>{15});
}

// Rewards kept for an account add up, in order, until its next TakeRewards
// hands them all out once; a kept record that does not read is neither
// replaced by a keep nor handed out, and stays stored.
TEST_F(RepositoryOnStore, KeptRewardsAddUpAndTheNextTakeHandsThemOutOnce) {
  const std::string uid = "guest:kept1";
  const Reward logs{"", "item", R"({"id":10,"count":5})"};
  const Reward quest{"", "quest", R"({"goldenblade":1})"};
  const auto take = [&] { return answer_of<response::Rewards>(request::TakeRewards{uid, "s", kPlayer}); };
  EXPECT_EQ(take().rewards.state, OutcomeState::empty) << "nothing kept";
  for (const auto& kept : {std::vector<Reward>{logs}, std::vector<Reward>{quest, logs}}) {
    EXPECT_TRUE(std::holds_alternative<NoAnswer>(run(request::KeepRewards{uid, "s", kept})));
  }
  const auto taken = take();
  EXPECT_EQ(taken.entity, kPlayer);
  ASSERT_EQ(taken.rewards.state, OutcomeState::done);
  Reward own_logs = logs, own_quest = quest;
  own_logs.uid = own_quest.uid = uid;
  EXPECT_EQ(taken.rewards.value, (std::vector<Reward>{own_logs, own_quest, own_logs}));
  EXPECT_EQ(take().rewards.state, OutcomeState::empty) << "handed out once";

  const std::string key = "entity:" + uid + ":kept_rewards";
  ASSERT_TRUE(backend::local_store_set(*client_, key, "\"not a list\"").has_value());
  EXPECT_TRUE(std::holds_alternative<NoAnswer>(run(request::KeepRewards{uid, "s", {logs}}, false)));
  EXPECT_EQ(take().rewards.state, OutcomeState::failed);
  EXPECT_EQ(*backend::local_store_get(*client_, key), "\"not a list\"") << "the damaged record stays as it was";
}

TEST_F(RepositoryOnStore, UserEntitiesAreStoredAsJsonStringsAndTakenOnce) {
  const std::string uid = "guest:ent1";
  const std::string text = "a \"quoted\" \\ back\n\x01 ü";
  auto saved = answer_of<response::UserEntitySaved>(request::SetUserEntity{uid, "s", "chest", text, kPlayer});
  EXPECT_EQ(saved.uid, uid);
  EXPECT_EQ(saved.name, "chest");
  EXPECT_EQ(*backend::local_store_get(*client_, "entity:guest:ent1:chest"),
            "\"a \\\"quoted\\\" \\\\ back\\n\\u0001 ü\"");

  auto got = answer_of<response::UserEntity>(request::GetUserEntity{uid, "s", "chest", kPlayer});
  ASSERT_EQ(got.value.state, OutcomeState::done);
  EXPECT_EQ(got.value.value, text);
  EXPECT_EQ(got.name, "chest");
  EXPECT_EQ(got.entity, kPlayer);

  auto taken = answer_of<response::UserEntity>(request::TakeUserEntity{uid, "s", "chest", kPlayer});
  EXPECT_EQ(taken.value.state, OutcomeState::done);
  EXPECT_EQ(taken.value.value, text);
  EXPECT_EQ(answer_of<response::UserEntity>(request::TakeUserEntity{uid, "s", "chest", kPlayer}).value.state,
            OutcomeState::empty);
  EXPECT_EQ(answer_of<response::UserEntity>(request::GetUserEntity{uid, "s", "never", kPlayer}).value.state,
            OutcomeState::empty);

  // The empty text is a value, not an absence.
  run(request::SetUserEntity{uid, "s", "blank", "", kPlayer});
  EXPECT_EQ(*backend::local_store_get(*client_, "entity:guest:ent1:blank"), "\"\"");
  auto blank = answer_of<response::UserEntity>(request::GetUserEntity{uid, "s", "blank", kPlayer});
  EXPECT_EQ(blank.value.state, OutcomeState::done);
  EXPECT_EQ(blank.value.value, "");

  // Deleting answers nothing and removes the row.
  EXPECT_TRUE(std::holds_alternative<NoAnswer>(run(request::DeleteUserEntity{uid, "s", "blank"})));
  EXPECT_FALSE(backend::local_store_get(*client_, "entity:guest:ent1:blank").has_value());
}

// A stored value that does not decode is a failure on get, never "nothing
// stored": a caller that took it for absent would store an empty text over it.
TEST_F(RepositoryOnStore, StoredValuesThatAreNotOneJsonStringFailOnGet) {
  const std::vector<std::string> foreign = {"42", "{\"a\":1}", "\"x\" \"y\"", "\"unterminated", "\"\xff\""};
  for (const auto& value : foreign) {
    ASSERT_TRUE(backend::local_store_set(*client_, user_entity_key("guest:ent2", "odd"), value).has_value());
    EXPECT_NE(get_user_entity(*client_, "guest:ent2", "odd").error(), BackendError::empty()) << value;
    EXPECT_EQ(answer_of<response::UserEntity>(request::GetUserEntity{"guest:ent2", "s", "odd", kPlayer}).value.state,
              OutcomeState::failed)
        << value;
    EXPECT_EQ(take_user_entity(*client_, "guest:ent2", "odd").error(), BackendError::empty()) << value;
    EXPECT_FALSE(backend::local_store_get(*client_, user_entity_key("guest:ent2", "odd")).has_value())
        << "taken even though it did not decode: " << value;
  }
  ASSERT_TRUE(backend::local_store_set(*client_, user_entity_key("guest:ent2", "ws"), " \"v\"\r\n\t").has_value());
  EXPECT_EQ(*get_user_entity(*client_, "guest:ent2", "ws"), "v");

  // Neither key part is escaped: these two name one row.
  ASSERT_TRUE(set_user_entity(*client_, "a", "b:c", "first").has_value());
  EXPECT_EQ(*get_user_entity(*client_, "a:b", "c"), "first");
}

// While another connection holds the store's write lock every operation
// fails: a read answers Failed (not the Empty of "nothing stored") and a save
// says it was not stored.
TEST_F(RepositoryOnStore, AStoreThatFailsAnswersFailedForReadsAndSaves) {
  const std::string uid = "guest:ent3";
  ASSERT_TRUE(set_user_entity(*client_, uid, "chest", "kept").has_value());
  EXPECT_EQ(answer_of<response::UserEntitySaved>(request::SetUserEntity{uid, "s", "chest", "kept", kPlayer}).saved.state,
            OutcomeState::done);

  sqlite3* other = nullptr;
  ASSERT_EQ(sqlite3_open((dir_ / "data.sqlite").string().c_str(), &other), SQLITE_OK);
  ASSERT_EQ(sqlite3_exec(other, "BEGIN EXCLUSIVE", nullptr, nullptr, nullptr), SQLITE_OK);
  for (const bool may_retry : {true, false}) {
    auto read = run(request::GetUserEntity{uid, "s", "chest", kPlayer}, may_retry);
    ASSERT_TRUE(std::holds_alternative<RepositoryResponse>(read));
    EXPECT_EQ(std::get<response::UserEntity>(std::get<RepositoryResponse>(read)).value.state, OutcomeState::failed);
    auto save = run(request::SetUserEntity{uid, "s", "chest", "", kPlayer}, may_retry);
    ASSERT_TRUE(std::holds_alternative<RepositoryResponse>(save));
    const auto& saved = std::get<response::UserEntitySaved>(std::get<RepositoryResponse>(save));
    EXPECT_EQ(saved.saved.state, OutcomeState::failed);
    EXPECT_EQ(saved.uid, uid);
  }
  sqlite3_exec(other, "ROLLBACK", nullptr, nullptr, nullptr);
  sqlite3_close(other);
  EXPECT_EQ(*get_user_entity(*client_, uid, "chest"), "kept") << "the refused empty text changed nothing";
}

}  // namespace repository_cases
}  // namespace velmoran::modules::authentication
