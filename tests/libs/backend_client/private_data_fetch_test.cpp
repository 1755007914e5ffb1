// The signed private-data fetch against a fake backend on the loopback.
#include "backend_client/private_data_fetch.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <optional>

#include "libs/backend_client/fake_backend.h"
#include "libs/backend_client/signed_answer.h"

namespace velmoran::backend {
namespace {

using testing::FakeBackend;

constexpr const char* kSecret = "data-secret";

UserData stored_record() {
  UserData record;
  record.id = "guest:a b&c/é";
  record.name = "Ann";
  record.coins = 40;
  record.community_active = true;
  record.badges = {1, 2};
  record.unlocked_item_skins = {{3, {4}}};
  record.premium_expire_date = utc_time_from_civil(2040, 1, 1, 0, 0, 0);
  return record;
}

TEST(PrivateDataFetchTest, AnswersEachKindOfReplyAsItShould) {
  const std::string good_data =
      R"({"premium_expire_date":"2031-01-01T12:00:00+02:00","badges":[7],"unlocked_item_skins":{"5":[6]},"extra":[1]})";
  UserData fetched = stored_record();
  fetched.premium_expire_date = utc_time_from_civil(2031, 1, 1, 10, 0, 0);
  fetched.community_active = false;
  fetched.badges = {7};
  // The unlocks are added to the account's: a fetch never takes one away.
  fetched.unlocked_item_skins = {{3, {4}}, {5, {6}}};
  UserData reset = stored_record();
  reset.premium_expire_date = default_user_date();
  reset.community_active = false;
  reset.badges.clear();

  std::string upper_signature = private_data_signature("{}", kSecret);
  for (char& c : upper_signature) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));

  struct Case {
    const char* name;
    FakeBackend::Reply reply;
    std::optional<BackendError> error;  // none: success with `after`
    UserData after;
  };
  const Case cases[] = {
      {"signed data", {200, signed_answer(good_data, kSecret)}, std::nullopt, fetched},
      {"\"{}\" resets the backend's own fields", {200, signed_answer("{}", kSecret)}, std::nullopt, reset},
      {"404", {404, "not here"}, BackendError::response(404), stored_record()},
      {"500 with a signed body", {500, signed_answer("{}", kSecret)}, BackendError::response(500), stored_record()},
      {"upper-case signature", {200, wrap_answer("{}", upper_signature)},
       BackendError::response(403, "Invalid signature"), stored_record()},
      {"signed with another secret", {200, signed_answer("{}", "other")},
       BackendError::response(403, "Invalid signature"), stored_record()},
      {"body not JSON", {200, "<html>"}, BackendError::empty(), stored_record()},
      {"wrapper without signature", {200, R"({"data":{"data":"{}"}})"}, BackendError::empty(), stored_record()},
      {"signed data that is not a record", {200, signed_answer(R"({"badges":"x"})", kSecret)}, BackendError::empty(),
       stored_record()},
      {"body over 1 MiB", {200, signed_answer("{\"pad\":\"" + std::string(kPrivateDataBodyCap, 'p') + "\"}", kSecret)},
       BackendError::empty(), stored_record()},
  };
  FakeBackend backend;
  const BackendEndpoint endpoint{backend.base_address(), kSecret, std::chrono::milliseconds(5000), {}};
  for (const auto& c : cases) {
    backend.set_reply(c.reply);
    UserData record = stored_record();
    const auto result = fetch_private_user_data(endpoint, record);
    if (c.error) {
      ASSERT_FALSE(result.has_value()) << c.name;
      EXPECT_EQ(result.error(), *c.error) << c.name;
    } else {
      EXPECT_TRUE(result.has_value()) << c.name;
    }
    EXPECT_EQ(record, c.after) << c.name;
  }
  EXPECT_EQ(backend.last_request_line(), "GET /private/user/data?uid=guest%3Aa%20b%26c%2F%C3%A9 HTTP/1.1");
}

TEST(PrivateDataFetchTest, AStalledOrAbsentBackendIsEmptyAfterTheTimeout) {
  FakeBackend stalled({200, "", true});
  UserData record = stored_record();
  const auto result =
      fetch_private_user_data({stalled.base_address(), kSecret, std::chrono::milliseconds(300), {}}, record);
  ASSERT_FALSE(result.has_value());
  EXPECT_EQ(result.error(), BackendError::empty());
  EXPECT_EQ(record, stored_record());

  const auto refused = fetch_private_user_data({"http://127.0.0.1:1", kSecret, std::chrono::milliseconds(300), {}}, record);
  ASSERT_FALSE(refused.has_value());
  EXPECT_EQ(refused.error(), BackendError::empty());
}

TEST(PrivateDataFetchTest, SignatureIsLowerCaseMd5OfDataSlashSecret) {
  // md5("{}/abc") computed independently.
  EXPECT_EQ(private_data_signature("{}", "abc"), "ca171febb5e98617d9f30ca4c3b7ba90");
}

}  // namespace
}  // namespace velmoran::backend
