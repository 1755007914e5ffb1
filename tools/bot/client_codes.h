#pragma once
// The codes a game client computes from the values it shares with the
// server: the connection ticket as the ticket service issues it, the answer
// to the integrity challenge, and the VK platform's launch key.
#include <cstdint>
#include <string>
#include <string_view>

namespace velmoran::bot {

// "A-B-H": A - B is `now_unix_seconds`, B is `salt` (any positive number; it
// makes each ticket distinct, as the server takes every ticket once) and H
// the first four lower-case hex digits of MD5 over "A-B/" + the secret.
std::string issue_ticket(std::string_view shared_secret, std::int64_t salt, std::int64_t now_unix_seconds);
// The same stamped with the wall clock.
std::string issue_ticket(std::string_view shared_secret, std::int64_t salt);

// "X::X::D": D the lower-case hex MD5 of secret + "_" + X + "-" + X + "-" +
// the text of the server's latest IntegrityCheckRequest.
std::string spawn_code(std::string_view shared_secret, std::string_view integrity_request, std::string_view x = "7");

// The lower-case hex MD5 of "<app id>_<viewer id>_<app secret>".
std::string vk_auth_key(std::string_view app_id, std::string_view viewer_id, std::string_view app_secret);

}  // namespace velmoran::bot
