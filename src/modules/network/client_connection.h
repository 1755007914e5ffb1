#pragma once
// What a WebSocket connection or the relay link hands the game: the
// connection record passed once through the new-connection channel, the items
// of its inbound channel and the messages of its outbound channel. Free of
// any network library, so the game's systems can include it.
#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "async_runtime/channel.h"
#include "async_runtime/runtime.h"
#include "async_runtime/wake_relay.h"
#include "modules/network/relay/client_handle.h"

namespace velmoran::modules::network {

using Bytes = std::vector<std::uint8_t>;

// The longest frame the game takes: a client that sends a longer one is
// kicked ("Message size exceeded"). The WebSocket transport reads a message
// only a little past it.
inline constexpr std::size_t kMaxFrameBytes = 4096;

// A WebSocket message: the game sends packed frame batches as Binary and,
// when it closes a connection, a Close.
struct WsMessage {
  enum class Kind { Text, Binary, Ping, Pong, Close };
  Kind kind = Kind::Binary;
  Bytes data;                    // payload (text as UTF-8 bytes); the close reason for Close
  std::uint16_t close_code = 0;  // Close only; 0: no code

  static WsMessage binary(Bytes bytes) { return {Kind::Binary, std::move(bytes), 0}; }
  static WsMessage text(const std::string& text) { return {Kind::Text, Bytes(text.begin(), text.end()), 0}; }
  static WsMessage close(std::uint16_t code = 1000, const std::string& reason = {}) {
    return {Kind::Close, Bytes(reason.begin(), reason.end()), code};
  }
};

// What a client's transport delivers to the game, in arrival order; read by
// the game without waiting.
struct InboundEvent {
  enum class Kind {
    Data,   // one received frame (already unscrambled for WebSocket clients)
    Error,  // a transport error description; the connection stays
    Close,  // the client closed the connection; `text` is its reason (may be empty)
    Broken, // the transport failed; handled like a disconnected channel
  };
  Kind kind = Kind::Data;
  Bytes data;        // Data
  std::string text;  // Error, Close

  static InboundEvent make_data(Bytes bytes) { return {Kind::Data, std::move(bytes), {}}; }
  static InboundEvent error(std::string text) { return {Kind::Error, {}, std::move(text)}; }
  static InboundEvent close(std::string reason) { return {Kind::Close, {}, std::move(reason)}; }
  static InboundEvent broken() { return {Kind::Broken, {}, {}}; }
};

// Where frames for one client go. For a WebSocket client each frame is one
// binary WebSocket message on the sender read by the client's connection task
// (which scrambles it), and closing sends a Close. For a relayed client
// `relay` is set: each frame goes to the relay link under the client's token
// and closing asks the relay to drop the client; `websocket` is unused.
struct ClientSink {
  async::Sender<WsMessage> websocket;
  std::optional<RelayClientHandle> relay;
  // The runtime whose worker reads `websocket`, when known: a send pass runs
  // the wake-ups of its clients' connection tasks there, in one task.
  RuntimeHandle runtime{};
};

// The wake-ups of the connection tasks one pass of sends has queued frames
// for, run together once the pass is done: one hand-over to the runtime a
// pass instead of one a frame, through a relay that reuses its lists and its
// task's storage, so that a steady pass allocates nothing for them.
class DeferredWakes {
 public:
  // The list to hand to `Sender::send_deferring_wake` for a client of `sink`.
  // A sink of another runtime than the last one's (or of none) has the
  // wakes gathered so far run first, so every wake runs where it belongs.
  std::vector<std::function<void()>>& for_sink(const ClientSink& sink) {
    if (sink.runtime.state() != (relay_ ? relay_->runtime().state() : nullptr)) {
      run();
      if (sink.runtime.valid()) {
        relay_.emplace(sink.runtime);
      } else {
        relay_.reset();
      }
    }
    return wakes_;
  }

  // Runs the gathered wakes: on their runtime, or here when they have none.
  void run() {
    if (wakes_.empty()) return;
    if (relay_) {
      relay_->run(wakes_);
      return;
    }
    for (auto& wake : wakes_) wake();
    wakes_.clear();
  }

 private:
  std::optional<async::WakeRelay> relay_;
  std::vector<std::function<void()>> wakes_;
};

// One accepted client, handed to the game once through the new-connection
// channel; moved, never copied.
struct ClientConnection {
  std::optional<std::string> address;  // IPv4 dotted decimal or canonical IPv6 text; absent when unknown
  async::Receiver<InboundEvent> inbound;
  ClientSink outbound;
  // The address as the logs and the per-client chart show it, built on first
  // use (`address` is set before the connection reaches the game and stays):
  // the inbound pass charts every client every tick.
  mutable std::string address_text{};
};

}  // namespace velmoran::modules::network

namespace velmoran::modules::network {

// World resource: the receiving end of the new-connection channel, through
// which every admitted client reaches the game.
struct NewConnectionChannel {
  async::Receiver<ClientConnection> receiver;
};

}  // namespace velmoran::modules::network
