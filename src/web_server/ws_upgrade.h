#pragma once
// Admission of game clients on "/ws/*ticket": ticket and one-use claim, ban
// check, address filter and connection capacity, then the WebSocket upgrade.
#include <memory>
#include <optional>
#include <string_view>

#include "modules/network/ip_filter/ip_filter.h"
#include "sharedio/http.h"
#include "web_server/state.h"

namespace velmoran::web_server {

// One unit of WebSocket capacity, owned by a connection task. Releasing it
// lowers the open connection count, then gives the address filter its unit back.
class ConnectionSlot {
 public:
  ConnectionSlot(modules::network::IpFilterGuard guard, WebState state);
  ~ConnectionSlot();
  ConnectionSlot(ConnectionSlot&& other) noexcept;
  ConnectionSlot& operator=(ConnectionSlot&&) = delete;
  ConnectionSlot(const ConnectionSlot&) = delete;
  ConnectionSlot& operator=(const ConnectionSlot&) = delete;

  const WebState& state() const { return state_; }

 private:
  std::optional<modules::network::IpFilterGuard> guard_;
  WebState state_;
};

// Takes one unit of capacity; nothing (and the guard dropped at once) when
// `connections_limit` connections hold one already.
std::optional<ConnectionSlot> take_connection_slot(const WebState& state, modules::network::IpFilterGuard guard);

inline constexpr std::string_view kWebSocketRoute = "/ws/*ticket";

// The handler of kWebSocketRoute.
void ws_upgrade_handler(sharedio::HttpRequest request, sharedio::Respond respond);

// A route layer that answers 403 "Banned" at once to a WebSocket attempt of
// an address banned for wrong tickets. It goes outside the request tracing:
// such attempts cost no ticket check and write no log line.
sharedio::Service ticket_ban_gate(sharedio::Service inner);

// The ticket text of a path capture: every leading and trailing "/" removed.
std::string_view ticket_text_of(std::string_view capture);

}  // namespace velmoran::web_server
