#include "modules/authentication/post_secrets.h"

#include <type_traits>
#include <utility>
#include <variant>

#include "modules/authentication/authenticator_user_data.h"
#include "modules/authentication/digests.h"

namespace velmoran::modules::authentication {

std::string login_secret_digest(std::string_view key, std::string_view payload) {
  std::string keyed(key);
  keyed += payload;
  std::string extended(payload);
  extended += md5_hex(payload);
  extended += md5_hex(std::to_string(payload.size()));
  return md5_hex(keyed) + "." + md5_hex(extended);
}

bool post_secret_accepted(std::string_view key, std::string_view payload, std::string_view posted) {
  // Without a key anyone could compute the expected secret.
  if (key.empty()) return false;
  return equal_constant_time(posted, login_secret_digest(key, payload));
}

std::string posted_user_id(const std::string& user) {
  auto record = AuthenticatorUserData::from_json(user);
  return record ? std::move(record->id) : user;
}

std::string auth_post_payload(const AuthPostCommand& command) {
  return std::visit(
      [](const auto& c) -> std::string {
        using C = std::decay_t<decltype(c)>;
        if constexpr (std::is_same_v<C, post::Repeat>) {
          return c.request_token;
        } else if constexpr (std::is_same_v<C, post::Kick>) {
          return posted_user_id(c.user);
        } else {
          return posted_user_id(c.user) + c.request_token;
        }
      },
      command);
}

bool auth_post_accepted(std::string_view key, const AuthPost& post) {
  return post_secret_accepted(key, auth_post_payload(post.command), post.secret);
}

}  // namespace velmoran::modules::authentication
