// The web server's bounds on open connections, in all and from one address:
// HTTP/1.1, HTTP/2 and upgraded WebSockets count alike; at the bound a
// newcomer takes the place of an idle HTTP connection, or is closed at
// accept when none is idle.
#include <utility>  // before Boost.Asio (1.74 needs std::exchange)

#include "sharedio/app.h"

#include <boost/asio/co_spawn.hpp>
#include <boost/asio/detached.hpp>
#include <boost/asio/redirect_error.hpp>
#include <boost/asio/use_awaitable.hpp>
#include <boost/beast/websocket.hpp>

#include <chrono>
#include <memory>
#include <thread>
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

// The HTTP/2 client's connection has ended: GOAWAY, then the end.
bool goes_away(velmoran::testing::H2TestClient& client) {
  for (;;) {
    const auto frame = client.read_frame();
    if (!frame) return true;
    if (frame->type == velmoran::testing::H2Type::GoAway) return !client.read_frame().has_value();
  }
}

// At the bound, a newcomer takes the place of the HTTP connection that has
// waited for a request the longest, whatever it speaks; an upgraded
// WebSocket and a connection in the middle of a request keep theirs, and
// with nothing idle to close the newcomer is closed at accept.
TEST(ConnectionLimitsTest, ANewcomerTakesThePlaceOfTheConnectionIdleTheLongest) {
  Router router;
  router.route("/", MethodRoute::get([](HttpRequest, Respond respond) { respond(HttpResponse::text(200, "PING")); }))
      .route("/socket", MethodRoute::get(hold_websocket));
  WebServerLimits limits;
  limits.max_connections = 3;
  const auto port =
      start_web_server(RuntimeEnvironment::handle(), "HTTP", 0, apply_web_defaults(std::move(router)), limits)
          .wait_bound()
          .value_or(0);

  boost::asio::io_context io;
  auto websocket = std::make_unique<boost::beast::websocket::stream<boost::asio::ip::tcp::socket>>(io);
  websocket->next_layer().connect({boost::asio::ip::make_address("127.0.0.1"), port});
  websocket->handshake("localhost", "/socket");
  RawHttpClient http1(port);
  ASSERT_TRUE(served(http1));
  velmoran::testing::H2TestClient http2(port);
  ASSERT_TRUE(http2.open(false));
  ASSERT_TRUE(http2.read_frame().has_value()) << "the server's SETTINGS";

  // Full: the HTTP/1.1 connection, idle since its answer, goes first.
  RawHttpClient first(port);
  ASSERT_TRUE(served(first));
  EXPECT_TRUE(http1.closed_by_server());
  // Then the HTTP/2 connection, idle since it opened.
  RawHttpClient second(port);
  ASSERT_TRUE(served(second));
  EXPECT_TRUE(goes_away(http2));

  // Both newcomers in the middle of a request, the WebSocket upgraded:
  // nothing to close for one more.
  first.send("GET / HTTP/1.1\r\n");
  second.send("GET / HTTP/1.1\r\n");
  // Time for the server to take those bytes in.
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  {
    RawHttpClient over(port);
    over.send(get_request("GET", "/"));
    EXPECT_TRUE(over.closed_by_server());
  }
  first.send("Host: localhost\r\n\r\n");
  EXPECT_EQ(first.read().body(), "PING") << "a connection that was busy kept its place";
  // The upgraded connection counts until it closes; then there is room again.
  websocket->close(boost::beast::websocket::close_code::normal);
  websocket.reset();
  EXPECT_TRUE(velmoran::testing::eventually([&] { return served_anew(port); }));
}

// While more than half the places are taken, a connection that waits for its
// next request closes after the shorter idle time; with half or fewer taken
// it keeps the whole idle time.
TEST(ConnectionLimitsTest, OnACrowdedServerIdleConnectionsCloseSooner) {
  Router router;
  router.route("/", MethodRoute::get([](HttpRequest, Respond respond) { respond(HttpResponse::text(200, "PING")); }));
  WebServerLimits limits;
  limits.max_connections = 4;
  limits.crowded_idle = std::chrono::milliseconds(300);
  const auto port =
      start_web_server(RuntimeEnvironment::handle(), "HTTP", 0, apply_web_defaults(std::move(router)), limits)
          .wait_bound()
          .value_or(0);

  RawHttpClient http1(port);
  ASSERT_TRUE(served(http1));
  velmoran::testing::H2TestClient http2(port);
  ASSERT_TRUE(http2.open(false));
  ASSERT_TRUE(http2.read_frame().has_value()) << "the server's SETTINGS";
  // Two of four: not crowded, however long they wait.
  std::this_thread::sleep_for(std::chrono::milliseconds(1000));
  ASSERT_TRUE(served(http1)) << "idle for three times the crowded idle time, and still open";

  // Two more, in the middle of a request: crowded. The two waiting close,
  // the busy ones stay.
  RawHttpClient busy(port);
  RawHttpClient also_busy(port);
  busy.send("GET / HTTP/1.1\r\n");
  also_busy.send("GET / HTTP/1.1\r\n");
  EXPECT_TRUE(http1.closed_by_server());
  EXPECT_TRUE(goes_away(http2));
  for (RawHttpClient* client : {&busy, &also_busy}) {
    client->send("Host: localhost\r\n\r\n");
    EXPECT_EQ(client->read().body(), "PING");
  }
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
