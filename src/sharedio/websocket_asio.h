#pragma once
// The upgraded WebSocket connection handed to a route's WebSocket task; for
// the code that runs WebSocket connections only.
#include <boost/asio/ip/tcp.hpp>
#include <boost/beast/core/tcp_stream.hpp>
#include <boost/beast/websocket/stream.hpp>

#include <utility>

#include "sharedio/connection_permit.h"
#include "sharedio/http.h"

namespace velmoran::sharedio {

// The WebSocket layer keeps its own time limits (the handshake, the idle
// pings), so it sits on the bare socket: the HTTP stream's per-operation
// timer would only add a timer and a shared state to every frame.
using WebSocketStream = boost::beast::websocket::stream<boost::asio::ip::tcp::socket>;

// The stream's executor is the connection's: every operation on it runs on
// the runtime's thread. How much of a message is read is the task's to decide: Beast's
// own message limit (16 MiB unless the task sets `read_message_max`) applies
// to whole-message reads, and a task that reads in pieces counts for itself.
struct WebSocketConnection {
  WebSocketConnection(boost::beast::tcp_stream stream, ConnectionPermit permit)
      : permit(std::move(permit)), ws(stream.release_socket()) {}
  ConnectionPermit permit;  // released after the socket has closed
  WebSocketStream ws;
};

}  // namespace velmoran::sharedio
