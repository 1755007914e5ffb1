/*
 * Keeps one optional text in ServerStateResource, replaced either by an event on the expected
 * topic or by a command whose secret is accepted. Both paths end in set_server_state, which raises
 * a flag that take_server_state_broadcast clears, so several changes between two takes give one
 * broadcast with the last text.
 */
#include "modules/serverstate/components.h"

#include "core/gameworld/web_command.h"

namespace velmoran::modules::serverstate {

void set_server_state(ServerStateResource& resource, std::optional<std::string_view> text) {
  if (text && !text->empty()) {
    resource.state = std::string(*text);
  } else {
    resource.state.reset();
  }
  // Raised even when the new text equals the old one, so a repeated state is broadcast again.
  resource.changed = true;
  resource.state_set = true;
}

void apply_server_state_event(ServerStateResource& resource, std::string_view topic, std::string_view payload) {
  if (topic != kServerStateTopic) return;
  set_server_state(resource, payload);
}

bool apply_server_status_command(ServerStateResource& resource, std::string_view server_secret,
                                 std::string_view secret, const std::optional<std::string>& status) {
  if (!core::web_command::web_command_secret_accepted(server_secret, secret)) return false;
  if (status) {
    set_server_state(resource, std::string_view(*status));
  } else {
    set_server_state(resource, std::nullopt);
  }
  return true;
}

std::optional<std::string> take_server_state_broadcast(ServerStateResource& resource) {
  if (!resource.changed) return std::nullopt;
  resource.changed = false;
  // A cleared state goes out as an empty string; nullopt is kept for "nothing changed".
  return resource.state.value_or(std::string());
}

}  // namespace velmoran::modules::serverstate
