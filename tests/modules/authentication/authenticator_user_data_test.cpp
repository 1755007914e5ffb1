// The authenticator's user record: object and array forms, defaults and refusals.
#include "modules/authentication/authenticator_user_data.h"

#include <gtest/gtest.h>

namespace velmoran::modules::authentication {
namespace authenticator_user_data_cases {

using backend::default_user_date;
using backend::utc_time_from_civil;

TEST(AuthenticatorUserData, ReadsBothFormsWithDefaults) {
  AuthenticatorUserData minimal;
  minimal.id = "42";
  minimal.provider = "guest";
  minimal.name = "Ann";

  AuthenticatorUserData full = minimal;
  full.premium_expire_date = utc_time_from_civil(2030, 5, 1, 8, 0, 0);
  full.community_subscription_expire_date = utc_time_from_civil(2031, 1, 2, 3, 4, 5);
  full.email = "a@b";
  full.provider_access_token = "t1";
  full.provider_refresh_token = "t2";
  full.provider_profile = "p";

  struct Case {
    const char* json;
    AuthenticatorUserData expected;
  };
  const std::vector<Case> cases = {
      {R"({"id":"42","provider":"guest","name":"Ann"})", minimal},
      {R"({"name":"Ann","extra":{"x":[1,null]},"provider":"guest","ID":"no","id":"42"})", minimal},
      {R"(["42","guest","Ann"])", minimal},
      {R"({"id":"42","provider":"guest","name":"Ann","premium_expire_date":"2030-05-01T10:00:00+02:00",)"
       R"("community_subscription_expire_date":"2031-01-02T03:04:05Z","email":"a@b",)"
       R"("provider_access_token":"t1","provider_refresh_token":"t2","provider_profile":"p"})",
       full},
      {R"(["42","guest","Ann","2031-01-02T03:04:05Z","2030-05-01T08:00:00Z","a@b","t1","t2","p"])", full},
  };
  for (const auto& c : cases) {
    auto read = AuthenticatorUserData::from_json(c.json);
    ASSERT_TRUE(read.has_value()) << c.json << ": " << read.error();
    EXPECT_EQ(*read, c.expected) << c.json;
  }
  EXPECT_EQ(minimal.premium_expire_date, default_user_date());

  // What the writer produces reads back the same.
  auto again = AuthenticatorUserData::from_json(full.to_json());
  ASSERT_TRUE(again.has_value()) << again.error();
  EXPECT_EQ(*again, full);
  EXPECT_EQ(minimal.to_json(),
            R"({"id":"42","provider":"guest","name":"Ann","community_subscription_expire_date":"1970-01-01T01:01:01Z",)"
            R"("premium_expire_date":"1970-01-01T01:01:01Z","email":"","provider_access_token":"",)"
            R"("provider_refresh_token":"","provider_profile":""})");
}

TEST(AuthenticatorUserData, RefusesBadRecordsNamingTheFault) {
  struct Case {
    const char* json;
    const char* error_part;
  };
  const std::vector<Case> cases = {
      {R"({"id":"1","name":"A","email":"e","provider_profile":"p"})", "missing field `provider`"},
      {R"({"id":"1","provider":"g"})", "missing field `name`"},
      {R"({"ID":"1","provider":"g","name":"A"})", "missing field `id`"},
      {R"({"id":"1","provider":"g","name":"A","email":"e","email":"e"})", "duplicate field `email`"},
      {R"({"id":"1","provider":"g","name":"A","email":null})", "email"},
      {R"({"id":"1","provider":"g","name":"A","premium_expire_date":"yesterday"})", "premium_expire_date"},
      {R"({"id":1,"provider":"g","name":"A"})", "id"},
      {R"(["1","g"])", "invalid length 2, expected struct AuthenticatorUserData with 9 elements"},
      {R"(["1","g","A","","","","","","",""])", "invalid length 10"},
      {R"("text")", "expected struct AuthenticatorUserData"},
      {R"({"id":"1","provider":"g","name":"A"} x)", ""},
  };
  for (const auto& c : cases) {
    auto read = AuthenticatorUserData::from_json(c.json);
    ASSERT_FALSE(read.has_value()) << c.json;
    EXPECT_NE(read.error().find(c.error_part), std::string::npos) << c.json << " -> " << read.error();
  }
}

}  // namespace authenticator_user_data_cases
}  // namespace velmoran::modules::authentication
