#pragma once
// The upgraded WebSocket connection handed to a route's WebSocket task; for
// the code that runs WebSocket connections only.
#include <boost/beast/core/tcp_stream.hpp>
#include <boost/beast/websocket/stream.hpp>

#include <cstddef>
#include <utility>

#include "sharedio/connection_permit.h"
#include "sharedio/frame_limit_stream.h"
#include "sharedio/http.h"

namespace velmoran::sharedio {

// Limits of every accepted WebSocket: whole messages and single frames.
inline constexpr std::size_t kWebSocketMessageMaxBytes = 64u << 20;
inline constexpr std::size_t kWebSocketFrameMaxBytes = 16u << 20;

using WebSocketStream = boost::beast::websocket::stream<FrameLimitStream<boost::beast::tcp_stream>>;

// The stream's executor is the connection's strand: every operation on it
// runs there. A frame announcing more than kWebSocketFrameMaxBytes fails the
// read; a message over kWebSocketMessageMaxBytes too (Beast's own limit).
struct WebSocketConnection {
  WebSocketConnection(boost::beast::tcp_stream stream, ConnectionPermit permit)
      : permit(std::move(permit)), ws(std::move(stream), kWebSocketFrameMaxBytes) {}
  ConnectionPermit permit;  // released after the socket has closed
  WebSocketStream ws;
};

}  // namespace velmoran::sharedio
