#include "modules/network/outgoing_batches.h"

namespace velmoran::modules::network {

void send_outgoing(NetworkComponent& network, const protos::FrameCodec& codec, protos::PackedBatch& batch,
                   const SharedFrames* shared, DeferredWakes* wakes) {
  if (network.connection) {
    const ClientConnection& connection = *network.connection;
    // The shared frames sit between the messages by their `before` counts,
    // which never decrease along the list.
    // Each batch reuses the storage of a frame the client was sent before.
    const auto flush = [&] { deliver_frame(connection, batch.take_frame(codec, frame_buffer(connection)), wakes); };
    auto next_shared = network.shared_outgoing.begin();
    const auto send_shared_up_to = [&](std::size_t position) {
      if (shared == nullptr) return;
      for (; next_shared != network.shared_outgoing.end() && next_shared->before <= position; ++next_shared) {
        if (batch.add_frame(shared->frame(*next_shared))) flush();
      }
    };
    for (std::size_t i = 0; i < network.outgoing.size(); ++i) {
      send_shared_up_to(i);
      const AnyMessage& message = network.outgoing[i];
      if (message.empty()) continue;  // no frame to send
      if (batch.add_message(codec, message.type, *message.message)) flush();
    }
    send_shared_up_to(network.outgoing.size());
    if (!batch.empty()) flush();
  }
  network.outgoing.clear();
  network.shared_outgoing.clear();
}

}  // namespace velmoran::modules::network
