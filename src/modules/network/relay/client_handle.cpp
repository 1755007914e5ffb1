/*
 * Wraps a payload or a disconnect order in a relay message carrying the client's token, encodes it
 * with the link's frame mask and queues it on the link.
 */
#include "modules/network/relay/client_handle.h"

#include "modules/network/protos/codec.h"
#include "modules/network/protos/relay.msg.h"

namespace velmoran::modules::network {
namespace {

template <class T>
bool queue_relay_message(const RelayClientHandle& client, const T& message) {
  // The pointers are tested before the flag is loaded, so a default-constructed handle reports
  // failure, and nothing is encoded for a client that is gone.
  if (!client.outbound || !client.live || !client.live->load(std::memory_order_acquire)) return true;
  const protos::FrameCodec codec(client.outbound->frame_mask);
  return client.outbound->frames.send(codec.encode_frame(message)).has_value();
}

}  // namespace

bool send_to_relay_client(const RelayClientHandle& client, std::vector<std::uint8_t> frame) {
  protos::SendDataToClient message;
  message.token = client.token;
  message.data = std::move(frame);
  return queue_relay_message(client, message);
}

bool force_disconnect_relay_client(const RelayClientHandle& client) {
  protos::ForceDisconnectClient message;
  message.token = client.token;
  return queue_relay_message(client, message);
}

}  // namespace velmoran::modules::network
