// The web-application runner end to end: a small router served on a
// loopback port, spoken to over HTTP/1.1, HTTP/2 (prior knowledge) and
// WebSocket.
#include <utility>  // before Boost.Asio (1.74 needs std::exchange)

#include "sharedio/app.h"

#include <curl/curl.h>

#include <boost/asio/co_spawn.hpp>
#include <boost/asio/detached.hpp>
#include <boost/asio/redirect_error.hpp>
#include <boost/asio/use_awaitable.hpp>
#include <boost/beast/core/buffers_to_string.hpp>
#include <boost/beast/websocket.hpp>

#include "core/gameworld/log_capture.h"
#include "sharedio/test_http.h"
#include "sharedio/websocket_asio.h"

namespace velmoran::sharedio {
namespace {

using velmoran::testing::RawHttpClient;
using velmoran::testing::RuntimeEnvironment;
using velmoran::testing::get_request;

Service text_handler(std::string body) {
  return [body](HttpRequest, Respond respond) { respond(HttpResponse::text(200, body)); };
}

// Echoes what the route saw: the capture, the matched pattern, the peer and the body.
void describe_request(HttpRequest request, Respond respond) {
  const auto* capture = request.extensions.get<PathCapture>();
  const auto* matched = request.extensions.get<MatchedPath>();
  respond(HttpResponse::text(
      200, "capture=" + (capture ? capture->value : std::string("-")) + " matched=" + (matched ? matched->pattern : "-") +
               " peer=" + (request.peer ? to_string(request.peer->ip) : "-") + " body=" + request.body));
}

// Answers the upgrade and echoes every message on the socket.
void websocket_echo(HttpRequest, Respond respond) {
  HttpResponse response = HttpResponse::empty(101);
  response.headers.set("x-from-handler", "yes");
  response.websocket = [](std::unique_ptr<WebSocketConnection> connection) {
    auto shared = std::shared_ptr<WebSocketConnection>(std::move(connection));
    boost::asio::co_spawn(
        shared->ws.get_executor(),
        [shared]() -> boost::asio::awaitable<void> {
          boost::beast::flat_buffer buffer;
          boost::system::error_code ec;
          for (;;) {
            co_await shared->ws.async_read(buffer, boost::asio::redirect_error(boost::asio::use_awaitable, ec));
            if (ec) co_return;
            shared->ws.binary(shared->ws.got_binary());
            co_await shared->ws.async_write(buffer.data(), boost::asio::redirect_error(boost::asio::use_awaitable, ec));
            if (ec) co_return;
            buffer.consume(buffer.size());
          }
        },
        boost::asio::detached);
  };
  respond(std::move(response));
}

Router test_router() {
  Router router;
  router.route("/", MethodRoute::get(text_handler("PING")))
      .route("/submit", MethodRoute::post(describe_request))
      .route("/ws/*ticket", MethodRoute::get(describe_request))
      .route("/socket", MethodRoute::get(websocket_echo))
      .route("/foreign-origin", MethodRoute::get([](HttpRequest, Respond respond) {
        HttpResponse response = HttpResponse::text(200, "x");
        response.headers.set("Access-Control-Allow-Origin", "https://example.org");
        respond(std::move(response));
      }))
      .route("/boom", MethodRoute::get([](HttpRequest, Respond respond) { respond(HttpResponse::text(500, "boom")); }))
      .route("/failed", MethodRoute::get([](HttpRequest, Respond respond) { respond(HttpResponse::abandon()); }));
  return apply_web_defaults(std::move(router));
}

class WebServerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    auto task = start_web_server(RuntimeEnvironment::handle(), "HTTP", 0, test_router());
    auto bound = task.wait_bound();
    ASSERT_TRUE(bound.has_value());
    port_ = *bound;
  }
  std::uint16_t port_ = 0;
};

TEST_F(WebServerTest, RoutesMethodsAndFallbackOverOnePersistentConnection) {
  RawHttpClient client(port_);
  struct Case {
    std::string request;
    bool head;
    unsigned status;
    std::string body;
    std::string allow;
  };
  const std::vector<Case> cases = {
      {get_request("GET", "/"), false, 200, "PING", ""},
      {get_request("HEAD", "/"), true, 200, "", ""},
      {get_request("GET", "/nothing"), false, 404, "", ""},
      {get_request("GET", "/ws/abc/def/"), false, 200, "capture=abc/def/ matched=/ws/*ticket peer=127.0.0.1 body=", ""},
      {get_request("GET", "/ws/"), false, 200, "capture= matched=/ws/*ticket peer=127.0.0.1 body=", ""},
      {get_request("GET", "/ws"), false, 404, "", ""},
      {get_request("GET", "/submit"), false, 405, "", "POST"},
      {get_request("POST", "/", "Content-Length: 0\r\n"), false, 405, "", "GET,HEAD"},
      {"POST /submit?x=1 HTTP/1.1\r\nHost: a\r\nContent-Length: 5\r\n\r\nhello", false, 200,
       "capture=- matched=/submit peer=127.0.0.1 body=hello", ""},
      {"POST /submit HTTP/1.1\r\nHost: a\r\nTransfer-Encoding: chunked\r\n\r\n3\r\nabc\r\n2\r\nde\r\n0\r\n\r\n", false,
       200, "capture=- matched=/submit peer=127.0.0.1 body=abcde", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.request);
    auto answer = client.request(c.request, c.head);
    EXPECT_EQ(answer.result_int(), c.status);
    EXPECT_EQ(answer.body(), c.body);
    EXPECT_EQ(answer[boost::beast::http::field::access_control_allow_origin], "*");
    EXPECT_EQ(answer[boost::beast::http::field::allow], c.allow);
    if (c.head) {
      EXPECT_EQ(answer[boost::beast::http::field::content_length], "4");
    }
  }
}

TEST_F(WebServerTest, AllowOriginReplacesTheHandlersValue) {
  RawHttpClient client(port_);
  auto answer = client.request(get_request("GET", "/foreign-origin"));
  EXPECT_EQ(answer.count(boost::beast::http::field::access_control_allow_origin), 1u);
  EXPECT_EQ(answer[boost::beast::http::field::access_control_allow_origin], "*");
}

TEST_F(WebServerTest, BodiesOverTheLimitAreRefusedByBytesReadAndEndTheConnection) {
  {
    // Chunked: no length is declared, the bytes read count.
    RawHttpClient client(port_);
    std::string request = "POST /submit HTTP/1.1\r\nHost: a\r\nTransfer-Encoding: chunked\r\n\r\n";
    for (int i = 0; i < 11; ++i) request += "400\r\n" + std::string(1024, 'x') + "\r\n";
    request += "0\r\n\r\n";
    auto answer = client.request(request);
    EXPECT_EQ(answer.result_int(), 403);
    EXPECT_EQ(answer.body(), "");
    EXPECT_EQ(answer[boost::beast::http::field::access_control_allow_origin], "*");
    EXPECT_TRUE(client.closed_by_server());
  }
  {
    // Exactly at the limit passes.
    RawHttpClient client(port_);
    auto answer = client.request("POST /submit HTTP/1.1\r\nHost: a\r\nContent-Length: 10240\r\n\r\n" +
                                 std::string(10240, 'y'));
    EXPECT_EQ(answer.result_int(), 200);
    EXPECT_EQ(answer.body().size(), std::string("capture=- matched=/submit peer=127.0.0.1 body=").size() + 10240);
  }
  {
    // A declared length over the limit reaches the router unread (its size
    // guard answers); the connection closes after the answer.
    RawHttpClient client(port_);
    auto answer = client.request("POST /submit HTTP/1.1\r\nHost: a\r\nContent-Length: 20000\r\n\r\n");
    EXPECT_EQ(answer.result_int(), 200);
    EXPECT_EQ(answer.body(), "capture=- matched=/submit peer=127.0.0.1 body=");
    EXPECT_TRUE(client.closed_by_server());
  }
}

TEST_F(WebServerTest, OversizedHeadersAreRefused) {
  RawHttpClient client(port_);
  auto answer = client.request(get_request("GET", "/", "X-Big: " + std::string(20000, 'a') + "\r\n"));
  EXPECT_EQ(answer.result_int(), 431);
}

// Lines ending in a bare LF make a header the parser refuses: answered 400
// at once, not left waiting for a CRLF blank line that never comes.
TEST_F(WebServerTest, AHeaderOfBareLineFeedsIsRefusedAtOnce) {
  for (const std::string request : {"GET / HTTP/1.1\nHost: x\n\n", "GET / HTTP/1.1\r\nHost: x\n\r\n",
                                     "GET / HTTP/1.1\r\nHost: x\r\n\n", "GET / HTTP/1.1\r\n\n"}) {
    SCOPED_TRACE(request);
    RawHttpClient client(port_);
    EXPECT_EQ(client.request(request).result_int(), 400);
  }
}

TEST_F(WebServerTest, ServerErrorsAreReportedByTheDefaultTracing) {
  velmoran::testing::LogCapture capture;
  RawHttpClient client(port_);
  EXPECT_EQ(client.request(get_request("GET", "/boom")).result_int(), 500);
  const std::string text = capture.text();
  EXPECT_NE(text.find("error|velmoran_sharedio::trace|request{method=GET version=HTTP/1.1}: response failed "
                      "classification=Status code: 500 Internal Server Error latency="),
            std::string::npos)
      << text;
  EXPECT_NE(text.find("debug|velmoran_sharedio::trace|request{method=GET version=HTTP/1.1}: "
                      "finished processing request latency="),
            std::string::npos);
}

TEST_F(WebServerTest, AnAbandonedRequestGetsNoAnswerAndItsConnectionCloses) {
  velmoran::testing::LogCapture capture;
  RawHttpClient client(port_);
  client.send(get_request("GET", "/failed"));
  EXPECT_TRUE(client.closed_by_server());
  EXPECT_EQ(capture.text().find("finished processing request"), std::string::npos) << capture.text();
  // Over HTTP/2 only the request's stream is reset.
  CURL* curl = curl_easy_init();
  ASSERT_NE(curl, nullptr);
  const std::string url = "http://127.0.0.1:" + std::to_string(port_) + "/failed";
  curl_easy_setopt(curl, CURLOPT_URL, url.c_str());
  curl_easy_setopt(curl, CURLOPT_HTTP_VERSION, CURL_HTTP_VERSION_2_PRIOR_KNOWLEDGE);
  curl_easy_setopt(curl, CURLOPT_TIMEOUT, 10L);
  EXPECT_EQ(curl_easy_perform(curl), CURLE_HTTP2_STREAM);
  curl_easy_cleanup(curl);
  RawHttpClient next(port_);
  EXPECT_EQ(next.request(get_request("GET", "/")).body(), "PING");
}

TEST_F(WebServerTest, WebSocketUpgradeHandsTheConnectionToTheRoutesTask) {
  boost::asio::io_context io;
  boost::beast::websocket::stream<boost::asio::ip::tcp::socket> ws(io);
  ws.next_layer().connect({boost::asio::ip::make_address("127.0.0.1"), port_});
  boost::beast::websocket::response_type handshake;
  ws.handshake(handshake, "localhost", "/socket");
  EXPECT_EQ(handshake.result_int(), 101);
  EXPECT_EQ(handshake["x-from-handler"], "yes");
  EXPECT_EQ(handshake[boost::beast::http::field::access_control_allow_origin], "*");
  ws.binary(true);
  const std::string payload = "\x01\x02\x03";
  ws.write(boost::asio::buffer(payload));
  boost::beast::flat_buffer buffer;
  ws.read(buffer);
  EXPECT_TRUE(ws.got_binary());
  EXPECT_EQ(boost::beast::buffers_to_string(buffer.data()), payload);
  ws.close(boost::beast::websocket::close_code::normal);
}

size_t collect_body(char* data, size_t size, size_t count, void* out) {
  static_cast<std::string*>(out)->append(data, size * count);
  return size * count;
}

TEST_F(WebServerTest, Http2PriorKnowledgeOnTheSamePort) {
  struct Case {
    std::string path;
    const char* post;  // nullptr: GET
    long status;
    std::string body;
  };
  const std::vector<Case> cases = {
      {"/", nullptr, 200, "PING"},
      {"/nothing", nullptr, 404, ""},
      {"/submit", "hello", 200, "capture=- matched=/submit peer=127.0.0.1 body=hello"},
  };
  // A fresh handle (and connection) per request: libcurl 7.88 fails to reuse a
  // prior-knowledge HTTP/2 connection (fixed in curl 8.0).
  for (const auto& c : cases) {
    SCOPED_TRACE(c.path);
    CURL* curl = curl_easy_init();
    ASSERT_NE(curl, nullptr);
    std::string body;
    const std::string url = "http://127.0.0.1:" + std::to_string(port_) + c.path;
    curl_easy_setopt(curl, CURLOPT_URL, url.c_str());
    curl_easy_setopt(curl, CURLOPT_HTTP_VERSION, CURL_HTTP_VERSION_2_PRIOR_KNOWLEDGE);
    curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, collect_body);
    curl_easy_setopt(curl, CURLOPT_WRITEDATA, &body);
    curl_easy_setopt(curl, CURLOPT_TIMEOUT, 10L);
    if (c.post) {
      curl_easy_setopt(curl, CURLOPT_POSTFIELDS, c.post);
    } else {
      curl_easy_setopt(curl, CURLOPT_HTTPGET, 1L);
    }
    ASSERT_EQ(curl_easy_perform(curl), CURLE_OK);
    long status = 0;
    long version = 0;
    curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &status);
    curl_easy_getinfo(curl, CURLINFO_HTTP_VERSION, &version);
    EXPECT_EQ(version, CURL_HTTP_VERSION_2_0);
    EXPECT_EQ(status, c.status);
    EXPECT_EQ(body, c.body);
    curl_easy_cleanup(curl);
  }
}

TEST(WebServerStartTest, StartLineAndABindFailureAreOnlyLogged) {
  velmoran::testing::LogCapture capture;
  auto first = start_web_server(RuntimeEnvironment::handle(), "HTTP", 0, test_router());
  const auto port = first.wait_bound();
  ASSERT_TRUE(port.has_value());
  auto second = start_web_server(RuntimeEnvironment::handle(), "HTTP", *port, test_router(), {},
                                 "is another server running? choose another with --ping_port");
  EXPECT_FALSE(second.wait_bound().has_value());
  EXPECT_TRUE(velmoran::testing::eventually([&] { return second.finished(); }));
  const std::string text = capture.text();
  EXPECT_NE(text.find("info|velmoran_sharedio::app|[WebServer] Starting HTTP server, port " + std::to_string(*port)),
            std::string::npos)
      << text;
  // The port and what to do come first, then the system's own words.
  const auto named = text.find("error|velmoran_sharedio::app|[WebServer] port " + std::to_string(*port) +
                               " is in use: is another server running? choose another with --ping_port\n");
  const auto error = text.find("error|velmoran_sharedio::app|[WebServer] HTTP server error: Address already in use");
  ASSERT_NE(named, std::string::npos) << text;
  ASSERT_NE(error, std::string::npos) << text;
  EXPECT_LT(named, error) << text;
  // The first server goes on serving.
  RawHttpClient client(*port);
  EXPECT_EQ(client.request(get_request("GET", "/")).body(), "PING");
}

}  // namespace
}  // namespace velmoran::sharedio
