#pragma once
// The server state: one free text shown to every connected client, set by a
// web command carrying the server's secret or by the publish/subscribe topic
// "server_state". A change is broadcast once, by the next run of the server
// state system.
#include <optional>
#include <string>
#include <string_view>

namespace velmoran::modules::serverstate {

struct ServerStateResource {
  std::optional<std::string> state;  // none and "" are shown alike, as ""
  bool changed = false;              // set by every change, cleared once the broadcast is queued
  bool state_set = false;            // set with every change, never cleared here
};

inline constexpr std::string_view kServerStateTopic = "server_state";

// Sets the state (none for an empty text) and marks it changed.
void set_server_state(ServerStateResource& resource, std::optional<std::string_view> text);

// A publish/subscribe event: applied only when the topic is exactly "server_state".
void apply_server_state_event(ServerStateResource& resource, std::string_view topic, std::string_view payload);

// A posted status command: applied only when its secret equals the server's
// secret. An empty server secret accepts no command, so a server started
// without `server.auth_secret` can't have its state set from outside.
// Returns whether the command was applied.
bool apply_server_status_command(ServerStateResource& resource, std::string_view server_secret,
                                 std::string_view secret, const std::optional<std::string>& status);

// When the state has changed: clears the flag and returns the text to send
// (empty when there is no state); otherwise nothing.
std::optional<std::string> take_server_state_broadcast(ServerStateResource& resource);

}  // namespace velmoran::modules::serverstate
