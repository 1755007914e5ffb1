#pragma once
// What a WebSocket connection hands the game: the connection record passed
// once through the new-connection channel, the items of its inbound channel
// and the messages of its outbound channel. Free of any network library, so
// the game's systems can include it.
#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "async_runtime/channel.h"

namespace velmoran::modules::network {

using Bytes = std::vector<std::uint8_t>;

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

// An item of a connection's inbound channel, read by the game without waiting.
// (The relay link adds a further kind when it comes.)
struct ClientInput {
  enum class Kind {
    Frame,            // one unscrambled binary message: one frame of the game protocol
    ConnectionError,  // the error that ended the connection
    Disconnected,     // the connection has ended; `text` is the reason
  };
  Kind kind = Kind::Frame;
  Bytes frame;       // Frame
  std::string text;  // ConnectionError, Disconnected

  static ClientInput make_frame(Bytes bytes) { return {Kind::Frame, std::move(bytes), {}}; }
  static ClientInput connection_error(std::string text) { return {Kind::ConnectionError, {}, std::move(text)}; }
  static ClientInput disconnected(std::string text) { return {Kind::Disconnected, {}, std::move(text)}; }
};

enum class ConnectionTransport { WebSocket };

// One new client, handed to the game once.
struct ClientConnection {
  std::string address;  // IPv4 dotted decimal or canonical IPv6 text
  async::Receiver<ClientInput> inbound;
  async::Sender<WsMessage> outbound;
  ConnectionTransport transport = ConnectionTransport::WebSocket;
};

}  // namespace velmoran::modules::network

namespace velmoran::modules::network {

// World resource: the receiving end of the new-connection channel, through
// which every admitted client reaches the game.
struct NewConnectionChannel {
  async::Receiver<ClientConnection> receiver;
};

}  // namespace velmoran::modules::network
