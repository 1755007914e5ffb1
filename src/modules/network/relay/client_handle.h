#pragma once
// The game's side of the relay link: where frames for a relayed client go.
// Free of any network library, so the connection record can hold it.
#include <atomic>
#include <cstdint>
#include <memory>
#include <vector>

#include "async_runtime/channel.h"

namespace velmoran::modules::network {

// The sending end of the relay link's outbound queue, shared by every relayed
// connection of one link and by the link itself. Each item is one encoded
// relay message frame (without its length prefix); the link writes them in
// queue order. Once the link has ended, nothing reads the queue any more.
struct RelayOutbound {
  std::uint8_t frame_mask = 0;
  async::Sender<std::vector<std::uint8_t>> frames;
};

// One relayed client as the game addresses it: the link's queue, the relay's
// token for the client and whether the token still names this client. The
// link clears `live` when the relay reports the client gone (or hands its
// token to a new client, or the link ends): the game may keep the player a
// while longer, but the relay is free to give the token to someone else, so
// nothing more may leave under it for this connection.
struct RelayClientHandle {
  std::shared_ptr<const RelayOutbound> outbound;
  std::uint32_t token = 0;
  std::shared_ptr<const std::atomic<bool>> live;
};

// Queues `SendDataToClient` {token, frame} for the link. True when it failed:
// the link is gone or the client is no longer on it, and the frame is
// dropped. Never waits; any thread.
bool send_to_relay_client(const RelayClientHandle& client, std::vector<std::uint8_t> frame);

// Queues `ForceDisconnectClient` {token}; true when the link or the client is gone.
bool force_disconnect_relay_client(const RelayClientHandle& client);

}  // namespace velmoran::modules::network
