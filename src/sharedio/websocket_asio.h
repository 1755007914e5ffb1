#pragma once
// The upgraded WebSocket connection handed to a route's WebSocket task; for
// the code that runs WebSocket connections only.
#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/beast/core/tcp_stream.hpp>
#include <boost/beast/websocket/stream.hpp>

#include <utility>

#include "async_runtime/runtime.h"
#include "sharedio/connection_permit.h"
#include "sharedio/frame_watch.h"
#include "sharedio/http.h"

namespace velmoran::sharedio {

// The executor of every WebSocket connection: the runtime's io_context
// itself. The runtime has one worker, so a connection needs no strand, and
// with the concrete type every operation on the stream completes through
// the io_context directly rather than through the type-erased
// `any_io_executor`, which on a busy server costs more than the frames'
// own handling.
static_assert(kRuntimeWorkers == 1, "a WebSocket connection relies on the runtime's single worker");
using WebSocketExecutor = boost::asio::io_context::executor_type;
using WebSocketSocket = boost::asio::basic_stream_socket<boost::asio::ip::tcp, WebSocketExecutor>;

// The WebSocket layer keeps the handshakes' time limits and the connection
// task its keep-alive, so the stream sits on the bare socket (the HTTP
// stream's per-operation timer would only add a timer and a shared state to
// every frame), under the watch of the client's frames (frame_watch.h).
using WebSocketStream = boost::beast::websocket::stream<FrameWatch<WebSocketSocket>>;

// The socket of an HTTP connection, moved to the WebSocket's concrete
// executor: the same descriptor, with its options, on the same io_context.
WebSocketSocket to_websocket_socket(boost::asio::ip::tcp::socket socket);

// The stream's executor is the connection's: every operation on it runs on
// the runtime's thread. How much of a message is read is the task's to decide: Beast's
// own message limit (16 MiB unless the task sets `read_message_max`) applies
// to whole-message reads, and a task that reads in pieces counts for itself.
struct WebSocketConnection {
  WebSocketConnection(boost::beast::tcp_stream stream, ConnectionPermit permit)
      : permit(std::move(permit)), ws(to_websocket_socket(stream.release_socket())) {}
  ConnectionPermit permit;  // released after the socket has closed
  WebSocketStream ws;
};

}  // namespace velmoran::sharedio
