// Account changes applied once per operation id: coin additions and prestige
// on a real store, repeated as a retry or a resend would repeat them; and
// unlocks the account already has, which must not write.
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <optional>
#include <string>
#include <vector>

#include "backend_client/account_operations.h"
#include "backend_client/user_data_operations.h"
#include "modules/authentication/repository.h"
#include "modules/authentication/store_fixture.h"

namespace velmoran::modules::authentication {
namespace account_operation_cases {

constexpr Entity kPlayer{9, 1};

class OperationsOnStore : public testing::StoreSuite {
 protected:
  static std::string account(const std::string& id, std::int32_t coins) {
    EXPECT_TRUE(backend::get_or_create_user_data(*client_, "guest", id, "Ann", "srv").has_value());
    EXPECT_TRUE(backend::set_coins(*client_, "guest:" + id, coins).has_value());
    return "guest:" + id;
  }
  static backend::UserData stored(const std::string& uid) {
    auto record = backend::load_user_data(*client_, uid);
    EXPECT_TRUE(record.has_value());
    return record ? *record : backend::UserData{};
  }
  static response::CoinsChanged add(const std::string& uid, std::int32_t amount, std::uint64_t id) {
    request::ChangeCoins change{uid, "s", kPlayer, amount, false, id};
    return std::get<response::CoinsChanged>(std::get<RepositoryResponse>(handle_repository_request(*client_, change, true)));
  }
  static response::PrestigeIncreased prestige(const std::string& uid, std::uint64_t id,
                                              std::vector<std::int32_t> skins = {},
                                              std::vector<std::uint16_t> items = {}) {
    request::IncreasePrestige increase{uid, "s", std::move(skins), std::move(items), kPlayer, id};
    return std::get<response::PrestigeIncreased>(
        std::get<RepositoryResponse>(handle_repository_request(*client_, increase, true)));
  }
  // The sealed bytes of a row as the file holds them: any write reseals with
  // a fresh nonce, so equal bytes mean nothing was written.
  static std::string raw_row(const std::string& key) {
    sqlite3* db = nullptr;
    EXPECT_EQ(sqlite3_open_v2((dir_ / "data.sqlite").c_str(), &db, SQLITE_OPEN_READONLY, nullptr), SQLITE_OK);
    sqlite3_stmt* select = nullptr;
    sqlite3_prepare_v2(db, "SELECT value FROM keyvalue_crypt WHERE key = ?1", -1, &select, nullptr);
    const std::string stored_key = backend::local_store_key(key);
    sqlite3_bind_text(select, 1, stored_key.data(), int(stored_key.size()), SQLITE_TRANSIENT);
    std::string bytes;
    if (sqlite3_step(select) == SQLITE_ROW) {
      bytes.assign(static_cast<const char*>(sqlite3_column_blob(select, 0)), std::size_t(sqlite3_column_bytes(select, 0)));
    }
    sqlite3_finalize(select);
    sqlite3_close_v2(db);
    return bytes;
  }
};

TEST_F(OperationsOnStore, CoinAdditionsApplyOncePerOperationId) {
  const auto uid = account("ops1", 8);
  const auto age = stored(uid).coins_age;
  struct Step {
    std::int32_t amount;
    std::uint64_t id;
    OutcomeState state;
    std::optional<CoinsValue> answer;
    std::int32_t balance_after;
  };
  const std::vector<Step> steps = {
      {5, 86, OutcomeState::done, CoinsValue{13, age + 1}, 13},
      {5, 86, OutcomeState::done, CoinsValue{13, age + 1}, 13},   // a retry: the first answer, no change
      {-20, 7, OutcomeState::failed, std::nullopt, 13},            // refused
      {100, 8, OutcomeState::done, CoinsValue{113, age + 2}, 113},
      {-20, 7, OutcomeState::failed, std::nullopt, 113},           // still refused, though it would fit now
      {5, 86, OutcomeState::done, CoinsValue{13, age + 1}, 113},   // the first answer, even after later changes
      {1, 0, OutcomeState::done, CoinsValue{114, age + 3}, 114},   // no id: every request applies
      {1, 0, OutcomeState::done, CoinsValue{115, age + 4}, 115},
  };
  for (std::size_t i = 0; i < steps.size(); ++i) {
    const Step& step = steps[i];
    const auto changed = add(uid, step.amount, step.id);
    EXPECT_EQ(changed.coins.state, step.state) << "step " << i;
    if (step.answer) { EXPECT_EQ(changed.coins.value, *step.answer) << "step " << i; }
    EXPECT_EQ(stored(uid).coins, step.balance_after) << "step " << i;
  }
  // Another account's operation with the same id is its own.
  const auto other = account("ops1b", 0);
  EXPECT_EQ(add(other, 5, 86).coins.value.coins, 5);
}

TEST_F(OperationsOnStore, TheLast256OperationsAreRemembered) {
  const auto uid = account("ops2", 0);
  ASSERT_EQ(add(uid, 1, 1000).coins.value.coins, 1);
  for (std::uint64_t id = 1001; id < 1001 + backend::kRecordedOperations - 1; ++id) (void)add(uid, 1, id);
  EXPECT_EQ(add(uid, 1, 1000).coins.value.coins, 1) << "still among the last 256";
  (void)add(uid, 1, 5000);
  const auto balance = stored(uid).coins;
  EXPECT_EQ(add(uid, 1, 1000).coins.value.coins, balance + 1) << "forgotten once 256 later ones came";
}

TEST_F(OperationsOnStore, PrestigeIsOneTransactionAppliedOnce) {
  const auto uid = account("ops3", 40);
  auto record = stored(uid);
  record.level = 60;
  record.experience = 1234;
  record.prestige = 2;
  record.unlocked_item_skins[5] = {9};
  ASSERT_TRUE(backend::store_user_data(*client_, record).has_value());

  auto first = prestige(uid, 77, {3, 9, 1}, {5, 5, 7});
  EXPECT_EQ(prestige_result_code(first.result), 0);
  EXPECT_EQ(first.uid, uid);
  EXPECT_EQ(first.entity, kPlayer);
  auto after = stored(uid);
  EXPECT_EQ(after.prestige, 3);
  EXPECT_EQ(after.level, 0);
  EXPECT_EQ(after.experience, 0);
  EXPECT_EQ(after.coins, 40);
  EXPECT_EQ(after.unlocked_item_skins[5], (std::vector<std::int32_t>{3, 9}));
  EXPECT_EQ(after.unlocked_item_skins[7], (std::vector<std::int32_t>{1}));

  // The same request again (a retry, or a resend after the answer was lost).
  after.level = 12;
  ASSERT_TRUE(backend::store_user_data(*client_, after).has_value());
  EXPECT_EQ(prestige_result_code(prestige(uid, 77, {3}, {5}).result), 0);
  EXPECT_EQ(stored(uid).prestige, 3);
  EXPECT_EQ(stored(uid).level, 12);
}

TEST_F(OperationsOnStore, PrestigeResultCodes) {
  const auto top = account("ops4", 0);
  auto record = stored(top);
  record.prestige = backend::kMaxPrestige;
  record.level = 60;
  ASSERT_TRUE(backend::store_user_data(*client_, record).has_value());
  struct Case {
    const char* what;
    std::string uid;
    std::uint64_t id;
    std::uint8_t code;
  };
  const std::vector<Case> cases = {
      {"at 14: refused", top, 90, 3},
      {"the refusal repeated", top, 90, 3},
      {"no account", "guest:nobody", 91, 2},
  };
  for (const auto& c : cases) EXPECT_EQ(prestige_result_code(prestige(c.uid, c.id).result), c.code) << c.what;
  EXPECT_EQ(stored(top).prestige, backend::kMaxPrestige);
  EXPECT_EQ(stored(top).level, 60);
}

TEST_F(OperationsOnStore, AKnownUnlockWritesNothing) {
  const auto uid = account("ops5", 0);
  struct Case {
    const char* what;
    RepositoryRequest request;
  };
  const std::vector<Case> cases = {
      {"recipe", request::UnlockRecipe{uid, "s", 12}},
      {"building", request::UnlockBuilding{uid, "s", 40}},
      {"skin", request::UnlockSkin{uid, "s", 3}},
      {"item skin", request::UnlockItemSkin{uid, "s", 5, 2}},
  };
  for (const auto& c : cases) {
    (void)handle_repository_request(*client_, c.request, true);
    const std::string written = raw_row(uid);
    (void)handle_repository_request(*client_, c.request, true);
    EXPECT_EQ(raw_row(uid), written) << c.what << ": the second unlock rewrote the record";
  }
  const auto after = stored(uid);
  EXPECT_EQ(after.unlocked_recipes, (std::vector<std::int32_t>{12}));
  EXPECT_EQ(after.unlocked_item_skins.at(5), (std::vector<std::int32_t>{2}));
}

TEST(OperationRows, ReadOnlyWhatWasWritten) {
  const std::vector<backend::RecordedOperation> ops = {
      {86, backend::OperationKind::add_coins, true, 13, 4},
      {18446744073709551615ull, backend::OperationKind::increase_prestige, false, -3, 0},
  };
  auto back = backend::read_operations(backend::write_operations(ops));
  ASSERT_TRUE(back.has_value()) << back.error();
  EXPECT_EQ(*back, ops);
  for (const char* bad : {"86 1 1 13 4", "86 3 1 13 4\n", "86 1 2 13 4\n", "86 1 1 13\n", "x 1 1 13 4\n",
                          "86 1 1 13 4 5\n", "-1 1 1 13 4\n"}) {
    EXPECT_FALSE(backend::read_operations(bad).has_value()) << bad;
  }
  EXPECT_NE(backend::new_operation_id(), 0u);
}

}  // namespace account_operation_cases
}  // namespace velmoran::modules::authentication
