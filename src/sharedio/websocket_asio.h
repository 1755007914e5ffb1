#pragma once
// The upgraded WebSocket connection handed to a route's WebSocket task; for
// the code that runs WebSocket connections only.
#include <boost/beast/core/tcp_stream.hpp>
#include <boost/beast/websocket/stream.hpp>

#include <utility>

#include "sharedio/connection_permit.h"
#include "sharedio/http.h"

namespace velmoran::sharedio {

using WebSocketStream = boost::beast::websocket::stream<boost::beast::tcp_stream>;

// The stream's executor is the connection's strand: every operation on it
// runs there. How much of a message is read is the task's to decide: Beast's
// own message limit (16 MiB unless the task sets `read_message_max`) applies
// to whole-message reads, and a task that reads in pieces counts for itself.
struct WebSocketConnection {
  WebSocketConnection(boost::beast::tcp_stream stream, ConnectionPermit permit)
      : permit(std::move(permit)), ws(std::move(stream)) {}
  ConnectionPermit permit;  // released after the socket has closed
  WebSocketStream ws;
};

}  // namespace velmoran::sharedio
