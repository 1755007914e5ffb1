#pragma once
// The server task and the per-connection sessions (HTTP/1.1, HTTP/2).
#include <utility>  // Boost 1.74's awaitable.hpp uses std::exchange without it

#include <boost/asio/awaitable.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/beast/core/flat_buffer.hpp>
#include <boost/beast/core/tcp_stream.hpp>

#include <memory>
#include <optional>
#include <string>

#include "sharedio/app.h"
#include "sharedio/connection_permit.h"

namespace velmoran::sharedio {

// Binds 0.0.0.0:<port>, accepts connections and serves each on a task of its
// own until serving fails; the failure (a failed bind included) is logged,
// a port in use first by a line that names it, followed by `port_in_use_hint`.
// A connection accepted while `limits.max_connections` are open is closed at once.
boost::asio::awaitable<void> run_web_server(std::string name, std::uint16_t port, std::shared_ptr<const Service> service,
                                            RuntimeHandle runtime, std::shared_ptr<WebServerStatus> status,
                                            WebServerLimits limits, std::string port_in_use_hint = {});

// The socket's peer, or nothing when it is gone already.
std::optional<PeerAddress> peer_of(const boost::asio::ip::tcp::socket& socket);

// One accepted connection: HTTP/1.1, or HTTP/2 when it opens with the preface.
boost::asio::awaitable<void> serve_connection(boost::asio::ip::tcp::socket socket,
                                              std::shared_ptr<const Service> service, RuntimeHandle runtime,
                                              WebServerLimits limits, ConnectionPermit permit);

// The HTTP/2 side of a connection whose first bytes (the preface included)
// are in `buffer`.
boost::asio::awaitable<void> serve_http2(boost::beast::tcp_stream& stream, boost::beast::flat_buffer& buffer,
                                         std::shared_ptr<const Service> service, RuntimeHandle runtime,
                                         PeerAddress peer, WebServerLimits limits, ConnectionPermit permit);

// Runs the service and resumes the calling coroutine on its executor with the response.
boost::asio::awaitable<HttpResponse> call_service(const Service& service, HttpRequest request);

}  // namespace velmoran::sharedio
