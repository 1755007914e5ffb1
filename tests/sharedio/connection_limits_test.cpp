// The web server's bounds on open connections, in all and from one address:
// HTTP/1.1, HTTP/2 and upgraded WebSockets count alike, and one over a bound
// is closed at accept.
#include <utility>  // before Boost.Asio (1.74 needs std::exchange)

#include "sharedio/app.h"

#include <boost/asio/co_spawn.hpp>
#include <boost/asio/detached.hpp>
#include <boost/asio/redirect_error.hpp>
#include <boost/asio/use_awaitable.hpp>
#include <boost/beast/websocket.hpp>

#include <memory>
#include <vector>

#include "sharedio/h2_frames.h"
#include "sharedio/test_http.h"
#include "sharedio/websocket_asio.h"

namespace velmoran::sharedio {
namespace connection_limits_test_cases {

using velmoran::testing::RawHttpClient;
using velmoran::testing::RuntimeEnvironment;
using velmoran::testing::get_request;

// Holds the upgraded connection until the client closes it.
void hold_websocket(HttpRequest, Respond respond) {
  HttpResponse response = HttpResponse::empty(101);
  response.websocket = [](std::unique_ptr<WebSocketConnection> connection) {
    auto shared = std::shared_ptr<WebSocketConnection>(std::move(connection));
    boost::asio::co_spawn(
        shared->ws.get_executor(),
        [shared]() -> boost::asio::awaitable<void> {
          boost::beast::flat_buffer buffer;
          boost::system::error_code ec;
          while (!ec) co_await shared->ws.async_read(buffer, boost::asio::redirect_error(boost::asio::use_awaitable, ec));
        },
        boost::asio::detached);
  };
  respond(std::move(response));
}

// A connection the server has taken in: it answers a request on it.
bool served(RawHttpClient& client) {
  client.send(get_request("GET", "/"));
  return client.read().body() == "PING";
}

// A new connection from `from` is taken in and answered.
bool served_anew(std::uint16_t port, const char* from = nullptr) {
  RawHttpClient next(port, from);
  next.send(get_request("GET", "/", "Connection: close\r\n"));
  boost::system::error_code ec;
  boost::beast::flat_buffer buffer;
  velmoran::testing::HttpAnswer answer;
  boost::beast::http::read(next.socket(), buffer, answer, ec);
  return !ec && answer.body() == "PING";
}

TEST(ConnectionLimitsTest, OneConnectionOverTheBoundIsClosedAtAcceptWhateverTheOthersSpeak) {
  Router router;
  router.route("/", MethodRoute::get([](HttpRequest, Respond respond) { respond(HttpResponse::text(200, "PING")); }))
      .route("/socket", MethodRoute::get(hold_websocket));
  WebServerLimits limits;
  limits.max_connections = 3;
  const auto port =
      start_web_server(RuntimeEnvironment::handle(), "HTTP", 0, apply_web_defaults(std::move(router)), limits)
          .wait_bound()
          .value_or(0);

  RawHttpClient http1(port);
  ASSERT_TRUE(served(http1));
  velmoran::testing::H2TestClient http2(port);
  ASSERT_TRUE(http2.open(false));
  ASSERT_TRUE(http2.read_frame().has_value()) << "the server's SETTINGS";
  boost::asio::io_context io;
  auto websocket = std::make_unique<boost::beast::websocket::stream<boost::asio::ip::tcp::socket>>(io);
  websocket->next_layer().connect({boost::asio::ip::make_address("127.0.0.1"), port});
  websocket->handshake("localhost", "/socket");

  {
    RawHttpClient over(port);
    over.send(get_request("GET", "/"));
    EXPECT_TRUE(over.closed_by_server());
  }
  // The upgraded connection counts until it closes; then there is room again.
  websocket->close(boost::beast::websocket::close_code::normal);
  websocket.reset();
  EXPECT_TRUE(velmoran::testing::eventually([&] { return served_anew(port); }));
  EXPECT_TRUE(served(http1)) << "the connections held meanwhile still work";
}

// One peer address holds at most its share of the places, whatever the
// others have left; a peer the limits do not count (a trusted proxy, for the
// web server) is held to the server's bound alone.
TEST(ConnectionLimitsTest, OneAddressHoldsItsShareOfThePlacesAndNoMore) {
  Router router;
  router.route("/", MethodRoute::get([](HttpRequest, Respond respond) { respond(HttpResponse::text(200, "PING")); }));
  WebServerLimits limits;
  limits.max_connections = 10;
  limits.max_connections_per_address = 2;
  limits.uncounted_peer = [](const IpAddress& peer) { return to_string(peer) == "127.0.0.3"; };
  const auto port =
      start_web_server(RuntimeEnvironment::handle(), "HTTP", 0, apply_web_defaults(std::move(router)), limits)
          .wait_bound()
          .value_or(0);

  RawHttpClient first(port, "127.0.0.1");
  RawHttpClient second(port, "127.0.0.1");
  ASSERT_TRUE(served(first));
  ASSERT_TRUE(served(second));
  {
    RawHttpClient third(port, "127.0.0.1");
    third.send(get_request("GET", "/"));
    EXPECT_TRUE(third.closed_by_server());
  }
  RawHttpClient other(port, "127.0.0.2");
  EXPECT_TRUE(served(other)) << "another address has its own share";
  std::vector<std::unique_ptr<RawHttpClient>> proxied;
  for (int i = 0; i < 4; ++i) {
    proxied.push_back(std::make_unique<RawHttpClient>(port, "127.0.0.3"));
    EXPECT_TRUE(served(*proxied.back())) << "an uncounted peer, connection " << i;
  }
  // A place given back is free again for the address.
  second.socket().close();
  EXPECT_TRUE(velmoran::testing::eventually([&] { return served_anew(port, "127.0.0.1"); }));
}

}  // namespace connection_limits_test_cases
}  // namespace velmoran::sharedio
