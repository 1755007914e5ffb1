#pragma once
// The life of one admitted WebSocket connection: hands the game its
// ClientConnection, moves binary messages between the socket and the
// connection's two channels (unscrambling what arrives, scrambling what
// leaves), echoes the client's Ping frames at once and reports why the
// connection ended.
#include <bit>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include "modules/network/client_connection.h"
#include "sharedio/http.h"
#include "utils/ip_address.h"

namespace velmoran::web_server {

class ConnectionSlot;

// Why the message loop ended; the name is also its text form.
enum class WsConnectionErrorKind {
  TxClientToServerDropped,  // the game dropped the inbound receiver
  RxServerToClientDropped,  // the game dropped every outbound sender
  StreamRecv,               // reading from the WebSocket failed
  StreamSend,               // sending to or flushing the WebSocket failed
  StreamClosed,             // the client's message stream ended
};

struct WsConnectionError {
  WsConnectionErrorKind kind;
  std::string detail;  // StreamRecv, StreamSend: the WebSocket layer's error

  // "StreamClosed", "StreamRecv(<detail>)", ...
  std::string text() const;
};

// The most of one client message the task reads, binary or text: the next
// power of two above the longest frame the game takes, room for any frame
// the game accepts (8 KiB). A longer message, however it is framed, is cut
// there: the part read goes to the game, which kicks the client for its
// size, and the rest is never read.
inline constexpr std::size_t kWebSocketMessageMaxBytes = std::bit_ceil(modules::network::kMaxFrameBytes + 1);
// The most WebSocket frames one client message may come in (the game's
// clients send each message in one): a message of more, empty continuation
// frames included, is cut the same way, at the frame over the limit.
inline constexpr std::size_t kWebSocketMessageMaxFrames = 64;

// The Ping test: a frame whose type byte (index 1) is 90.
inline constexpr std::uint8_t kPingMessageType = 90;

// Starts the connection's task on the connection's executor and returns.
void ws_connection_task(std::unique_ptr<sharedio::WebSocketConnection> connection, std::string ticket,
                        std::shared_ptr<ConnectionSlot> slot, IpAddress address);

}  // namespace velmoran::web_server
