#pragma once
// The relay link: the one TCP connection a relay-mode server keeps to its
// relay service, over which the relay multiplexes every game client. Each
// client the relay announces becomes an ordinary `ClientConnection` on the
// new-connection channel; its frames arrive on its inbound channel and the
// game's frames leave through its relay handle.
#include <cstdint>
#include <future>
#include <optional>
#include <string>
#include <string_view>

#include "async_runtime/channel.h"
#include "async_runtime/runtime.h"
#include "modules/authentication/components.h"
#include "modules/network/client_connection.h"
#include "modules/network/relay/socket_address.h"

namespace velmoran::modules::network {

// What the link is given by the world set-up and owns from then on. When the
// link ends, all of it is released: the new-connection channel then has no
// sender left, which shuts the game down.
struct RelayLinkEnds {
  async::Sender<ClientConnection> new_connections;
  // Fulfilled with the first `RelayStarted`'s key; dropped unfulfilled when
  // the link fails or ends before one came.
  std::promise<std::uint32_t> peer_key;
  async::Sender<authentication::AuthPost> auth_posts;
  // Most relayed clients registered at once; the next one is refused.
  std::uint32_t connections_limit = 0;
  // The frame mask of the codec, shared with the relay and the clients.
  std::uint8_t frame_mask = 0;
};

// Starts the relay task on the runtime: connects to `address`, turns Nagle
// off and serves the link until the relay closes it or it fails. A failure is
// logged ("[RELAY] Relay server error: ..."); nothing is reported back but
// through the released ends. Returns at once.
void spawn_relay_task(const RuntimeHandle& runtime, RelaySocketAddress address, RelayLinkEnds ends);

}  // namespace velmoran::modules::network
