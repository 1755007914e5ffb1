#pragma once
// The user record that the authentication service (or a direct sign-in)
// hands the server for a player signed in with an identity provider.
#include <string>
#include <string_view>

#include "backend_client/json_value.h"
#include "backend_client/user_data.h"
#include "backend_client/utc_time.h"
#include "utils/expected.h"

namespace velmoran::modules::authentication {

struct AuthenticatorUserData {
  std::string id;        // the user's id at the identity provider
  std::string provider;  // the identity provider's name
  std::string name;      // display name
  backend::UtcTime community_subscription_expire_date = backend::default_user_date();
  backend::UtcTime premium_expire_date = backend::default_user_date();
  std::string email;
  std::string provider_access_token;
  std::string provider_refresh_token;
  std::string provider_profile;

  bool operator==(const AuthenticatorUserData&) const = default;

  // Compact JSON, keys in field order, date-times in UTC with "Z".
  std::string to_json() const;
  // The object form (unknown keys skipped, each known key at most once; id,
  // provider and name required) or the array form (3 to 9 values in field order).
  static Expected<AuthenticatorUserData> from_json(std::string_view text);
  static Expected<AuthenticatorUserData> from_json_value(const backend::JsonValue& value);
};

}  // namespace velmoran::modules::authentication
