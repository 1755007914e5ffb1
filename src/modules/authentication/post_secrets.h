#pragma once
// The secrets of the web posts: the authentication service's callbacks carry
// a digest of `server.auth_secret` and the posted values. The web server
// checks them before a post reaches the game (counting wrong ones against
// the sender's address), and the authentication system checks them again.
#include <string>
#include <string_view>

#include "modules/authentication/components.h"

namespace velmoran::modules::authentication {

// The secret a post must carry for the payload `payload`: md5hex(key +
// payload), ".", md5hex(payload + md5hex(payload) + md5hex(decimal length)).
std::string login_secret_digest(std::string_view key, std::string_view payload);

// True when `posted` is the whole expected secret (compared in constant time)
// and the key is set; an empty key refuses every post.
bool post_secret_accepted(std::string_view key, std::string_view payload, std::string_view posted);

// The user id a posted user text stands for: the `id` of a user record, or
// the text itself when it is no record.
std::string posted_user_id(const std::string& user);

// What a callback's secret is computed over: the request token (Repeat), the
// posted user id (Kick), or the user id followed by the token (Proceed).
std::string auth_post_payload(const AuthPostCommand& command);

// post_secret_accepted for the post's own payload and secret.
bool auth_post_accepted(std::string_view key, const AuthPost& post);

}  // namespace velmoran::modules::authentication
