// Account operations on a real store, with the private data served by a fake backend.
#include "backend_client/user_data_operations.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <filesystem>
#include <random>
#include <set>

#include "libs/backend_client/fake_backend.h"
#include "libs/backend_client/signed_answer.h"

namespace velmoran::backend {
namespace {

using testing::FakeBackend;

constexpr const char* kDataSecret = "data-secret";
const std::string kFetched = R"({"badges":[7],"community_active":true})";

class UserDataOperationsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = std::filesystem::temp_directory_path() /
           ("velmoran_ops_" + std::to_string(std::random_device{}()) + std::to_string(::getpid()));
    std::filesystem::create_directories(dir_);
    backend_.set_reply({200, signed_answer(kFetched, kDataSecret), false, {}});
    LocalStoreOptions options;
    options.path = path();
    options.backend_address = backend_.base_address();
    options.store_secret = "store-secret";
    options.private_data_secret = kDataSecret;
    options.fetch_timeout = std::chrono::milliseconds(5000);
    options.busy_timeout = std::chrono::milliseconds(50);
    auto opened = open_local_store(options);
    ASSERT_TRUE(opened.has_value()) << opened.error();
    client_ = std::move(*opened);
  }
  void TearDown() override {
    client_.reset();
    std::filesystem::remove_all(dir_);
  }

  std::string path() const { return (dir_ / "data.sqlite").string(); }

  int row_count() {
    sqlite3* db = nullptr;
    sqlite3_open_v2(path().c_str(), &db, SQLITE_OPEN_READONLY, nullptr);
    sqlite3_stmt* statement = nullptr;
    sqlite3_prepare_v2(db, "SELECT COUNT(*) FROM keyvalue_crypt", -1, &statement, nullptr);
    sqlite3_step(statement);
    const int count = sqlite3_column_int(statement, 0);
    sqlite3_finalize(statement);
    sqlite3_close_v2(db);
    return count;
  }

  // Runs one statement on the store file; answers the first column of the last row.
  std::string sqlite3_exec_on(const std::string& sql) {
    sqlite3* db = nullptr;
    sqlite3_open_v2(path().c_str(), &db, SQLITE_OPEN_READWRITE, nullptr);
    sqlite3_stmt* statement = nullptr;
    sqlite3_prepare_v2(db, sql.c_str(), -1, &statement, nullptr);
    std::string last;
    while (sqlite3_step(statement) == SQLITE_ROW) {
      const auto* data = static_cast<const char*>(sqlite3_column_blob(statement, 0));
      last.assign(data ? data : "", static_cast<std::size_t>(sqlite3_column_bytes(statement, 0)));
    }
    sqlite3_finalize(statement);
    sqlite3_close_v2(db);
    return last;
  }

  UserData stored(const std::string& key) {
    auto record = load_user_data(*client_, key);
    EXPECT_TRUE(record.has_value());
    return record ? *record : UserData{};
  }

  std::filesystem::path dir_;
  FakeBackend backend_;
  std::unique_ptr<SqliteLocalClient> client_;
};

TEST_F(UserDataOperationsTest, FirstAuthenticateCreatesTheAccountAndItsTokenRowLaterOnesKeepThem) {
  const int rows_before = row_count();
  auto created = get_or_create_user_data(*client_, "guest", "1", "Ann", "srv-a");
  ASSERT_TRUE(created.has_value());
  EXPECT_EQ(row_count(), rows_before + 2);

  UserData expected = UserData::make_default();
  expected.id = "guest:1";
  expected.name = "Ann";
  expected.access_token = created->access_token;
  expected.latest_server = "srv-a";
  EXPECT_TRUE(is_access_token(created->access_token));
  EXPECT_EQ(stored("guest:1"), expected) << "stored before the fetch";
  expected.badges = {7};
  expected.community_active = true;
  EXPECT_EQ(*created, expected) << "answered with the fetched fields";

  // The token row is keyed by the token's hash; the raw token is no key.
  EXPECT_EQ(*local_store_get(*client_, access_token_store_key(created->access_token)), "guest:1");
  EXPECT_EQ(local_store_get(*client_, created->access_token).error().kind, StoreError::Kind::no_row);

  ASSERT_TRUE(add_coins(*client_, "guest:1", 12).has_value());
  auto again = get_or_create_user_data(*client_, "guest", "1", "Other name", "srv-b");
  ASSERT_TRUE(again.has_value());
  EXPECT_EQ(row_count(), rows_before + 2);
  EXPECT_EQ(again->access_token, created->access_token);
  EXPECT_EQ(again->name, "Ann");
  EXPECT_EQ(again->coins, 12);
  EXPECT_EQ(again->latest_server, "srv-b");

  auto quick = quick_authenticate_user(*client_, created->access_token, "srv-c");
  ASSERT_TRUE(quick.has_value());
  EXPECT_EQ(quick->id, "guest:1");
  EXPECT_EQ(quick->badges, std::vector<std::int32_t>{7});
  EXPECT_EQ(stored("guest:1").latest_server, "srv-c");

  // A failed fetch fails the authentication; the record was written first.
  backend_.set_reply({404, "", false, {}});
  auto refused = get_or_create_user_data(*client_, "guest", "1", "Ann", "srv-d");
  ASSERT_FALSE(refused.has_value());
  EXPECT_EQ(refused.error(), BackendError::response(404));
  EXPECT_EQ(stored("guest:1").latest_server, "srv-d");
}

TEST_F(UserDataOperationsTest, OnlyAConfirmedAbsenceCreatesAnAccount) {
  // A stored value that is not a record: refused, left as it was.
  ASSERT_TRUE(local_store_set(*client_, "guest:2", "{not json").has_value());
  EXPECT_EQ(get_or_create_user_data(*client_, "guest", "2", "B", "srv").error(), BackendError::empty());
  EXPECT_EQ(*local_store_get(*client_, "guest:2"), "{not json");

  // A stored account that no longer opens is a failed read, never a missing
  // account: it must not be replaced by a new one.
  ASSERT_TRUE(get_or_create_user_data(*client_, "guest", "4", "D", "srv").has_value());
  const std::string tamper =
      "UPDATE keyvalue_crypt SET value = substr(value, 1, 60) || (CASE WHEN substr(value, 61, 1) = x'00' "
      "THEN x'01' ELSE x'00' END) || substr(value, 62) WHERE key = '" + local_store_key("guest:4") + "'";
  const std::string read_raw = "SELECT value FROM keyvalue_crypt WHERE key = '" + local_store_key("guest:4") + "'";
  ASSERT_EQ(sqlite3_exec_on(tamper), "");
  const std::string tampered = sqlite3_exec_on(read_raw);
  EXPECT_EQ(get_or_create_user_data(*client_, "guest", "4", "D", "srv").error(), BackendError::empty());
  EXPECT_EQ(sqlite3_exec_on(read_raw), tampered);

  // Another connection holds the write lock: the read fails and nothing is created.
  const int rows_before = row_count();
  sqlite3* other = nullptr;
  ASSERT_EQ(sqlite3_open_v2(path().c_str(), &other, SQLITE_OPEN_READWRITE, nullptr), SQLITE_OK);
  ASSERT_EQ(sqlite3_exec(other, "BEGIN EXCLUSIVE", nullptr, nullptr, nullptr), SQLITE_OK);
  EXPECT_EQ(get_or_create_user_data(*client_, "guest", "3", "C", "srv").error(), BackendError::empty());
  sqlite3_exec(other, "ROLLBACK", nullptr, nullptr, nullptr);
  sqlite3_close_v2(other);
  EXPECT_EQ(row_count(), rows_before);
  EXPECT_EQ(local_store_get(*client_, "guest:3").error().kind, StoreError::Kind::no_row);
}

TEST_F(UserDataOperationsTest, QuickAuthenticateRefusesUnknownAndMalformedTokens) {
  ASSERT_TRUE(get_or_create_user_data(*client_, "guest", "1", "Ann", "srv").has_value());
  for (const std::string& token : {std::string(30, 'A'), std::string(29, 'A'), std::string(31, 'A'),
                                   std::string(29, 'A') + "-", std::string(), std::string("guest:1")}) {
    auto result = quick_authenticate_user(*client_, token, "srv");
    ASSERT_FALSE(result.has_value()) << token;
    EXPECT_EQ(result.error(), BackendError::empty()) << token;
  }
}

TEST_F(UserDataOperationsTest, CoinChangesRefuseNegativeAndOverflowingBalances) {
  ASSERT_TRUE(get_or_create_user_data(*client_, "guest", "1", "Ann", "srv").has_value());
  struct Step {
    const char* name;
    bool set;
    std::int32_t amount;
    std::optional<CoinBalance> result;  // none: refused with code 0
  };
  const Step steps[] = {
      {"set", true, 5, CoinBalance{5, 1}},
      {"spend more than held", false, -10, std::nullopt},
      {"spend all", false, -5, CoinBalance{0, 2}},
      {"set to the same balance still counts", true, 0, CoinBalance{0, 3}},
      {"credit", false, 2147483640, CoinBalance{2147483640, 4}},
      {"credit past the top", false, 8, std::nullopt},
      {"credit to the top", false, 7, CoinBalance{2147483647, 5}},
      {"spend from the top", false, -2147483647, CoinBalance{0, 6}},
  };
  for (const auto& step : steps) {
    const auto result = step.set ? set_coins(*client_, "guest:1", step.amount) : add_coins(*client_, "guest:1", step.amount);
    if (step.result) {
      ASSERT_TRUE(result.has_value()) << step.name;
      EXPECT_EQ(*result, *step.result) << step.name;
    } else {
      ASSERT_FALSE(result.has_value()) << step.name;
      EXPECT_EQ(result.error(), BackendError::response(0)) << step.name;
    }
    const UserData record = stored("guest:1");
    const CoinBalance now{record.coins, record.coins_age};
    if (step.result) {
      EXPECT_EQ(now, *step.result) << step.name;
    }
  }
  EXPECT_EQ(add_coins(*client_, "nobody", 1).error(), BackendError::empty());
}

TEST_F(UserDataOperationsTest, UnlocksListEachNumberOnce) {
  ASSERT_TRUE(get_or_create_user_data(*client_, "guest", "1", "Ann", "srv").has_value());
  for (int round = 0; round < 2; ++round) {
    ASSERT_TRUE(unlock_recipe(*client_, "guest:1", 11).has_value());
    ASSERT_TRUE(unlock_building(*client_, "guest:1", 22).has_value());
    ASSERT_TRUE(unlock_skin(*client_, "guest:1", 33).has_value());
    ASSERT_TRUE(unlock_item_skin(*client_, "guest:1", 44, 1).has_value());
  }
  ASSERT_TRUE(unlock_recipe(*client_, "guest:1", 12).has_value());
  ASSERT_TRUE(unlock_item_skin(*client_, "guest:1", 44, 2).has_value());
  const UserData record = stored("guest:1");
  EXPECT_EQ(record.unlocked_recipes, (std::vector<std::int32_t>{11, 12}));
  EXPECT_EQ(record.unlocked_buildings, std::vector<std::int32_t>{22});
  EXPECT_EQ(record.unlocked_skins, std::vector<std::int32_t>{33});
  EXPECT_EQ(record.unlocked_item_skins.at(44), (std::vector<std::int32_t>{1, 2}));
  EXPECT_EQ(unlock_skin(*client_, "nobody", 1).error(), BackendError::empty());
}

TEST_F(UserDataOperationsTest, DeletingAnEntityRecordSucceedsWhetherOrNotItExists) {
  ASSERT_TRUE(local_store_set(*client_, "entity:guest:1:chest", "{}").has_value());
  EXPECT_TRUE(delete_entity_record(*client_, "guest:1", "chest").has_value());
  EXPECT_EQ(local_store_get(*client_, "entity:guest:1:chest").error().kind, StoreError::Kind::no_row);
  EXPECT_TRUE(delete_entity_record(*client_, "guest:1", "chest").has_value());
}

TEST(AccessTokenTest, TokensUseTheWholeAlphabetAndNothingElse) {
  std::set<char> seen;
  std::set<std::string> tokens;
  for (int i = 0; i < 500; ++i) {
    const std::string token = draw_access_token();
    ASSERT_TRUE(is_access_token(token)) << token;
    seen.insert(token.begin(), token.end());
    tokens.insert(token);
  }
  EXPECT_EQ(seen.size(), kAccessTokenAlphabet.size());
  EXPECT_EQ(tokens.size(), 500u);
  EXPECT_EQ(access_token_store_key("abc"),
            "token:ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");
}

}  // namespace
}  // namespace velmoran::backend
