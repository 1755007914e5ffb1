// The HTTP interface end to end: route table, layer stack, size guard,
// rate-limit group and ban filter, spoken to over loopback.
#include <utility>

#include <boost/beast/http/field.hpp>

#include "core/gameworld/log_capture.h"
#include "modules/authentication/post_secrets.h"
#include "web_server/web_fixture.h"

namespace velmoran::web_server {
namespace {

namespace http = boost::beast::http;
using testing::ServerOptions;
using testing::WebServerFixture;
using velmoran::testing::get_request;
using velmoran::testing::RawHttpClient;

std::string post_request(const std::string& target, const std::string& body, const std::string& extra = "") {
  return "POST " + target + " HTTP/1.1\r\nHost: localhost\r\nContent-Length: " + std::to_string(body.size()) + "\r\n" +
         extra + "\r\n" + body;
}

TEST(RouterTest, RouteTableMethodsFallbackAndCrossOrigin) {
  WebServerFixture server;
  struct Case {
    std::string request;
    unsigned status;
    std::string body;
    std::string allow;
    bool head = false;
  };
  const std::vector<Case> cases = {
      {get_request("GET", "/"), 200, "PING", ""},
      {get_request("HEAD", "/"), 200, "", "", true},
      {get_request("GET", "/net/"), 404, "", ""},
      {get_request("GET", "/nothing"), 404, "", ""},
      {get_request("GET", "/auth"), 405, "", "POST"},
      {post_request("/net", ""), 405, "", "GET,HEAD"},
      {post_request("/ws/abc", ""), 405, "", "GET,HEAD"},
      {get_request("GET", "/archives/a/b.zip"), 405, "", "POST"},
      // A target in absolute form names the same path.
      {get_request("GET", "http://localhost/"), 200, "PING", ""},
      {get_request("GET", "http://localhost?x=1"), 200, "PING", ""},
      {get_request("GET", "http://localhost/auth"), 405, "", "POST"},
  };
  RawHttpClient client(server.port);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.request);
    auto answer = client.request(c.request, c.head);
    EXPECT_EQ(answer.result_int(), c.status);
    EXPECT_EQ(answer.body(), c.body);
    EXPECT_EQ(answer[http::field::allow], c.allow);
    EXPECT_EQ(answer[http::field::access_control_allow_origin], "*");
    EXPECT_EQ(answer[http::field::vary], "origin, access-control-request-method, access-control-request-headers");
    EXPECT_EQ(answer.count("x-ratelimit-limit"), 0u);
    if (c.status == 200) {
      EXPECT_EQ(answer[http::field::content_type], "text/plain; charset=utf-8");
      EXPECT_EQ(answer[http::field::content_length], "4");
    }
  }
  // Preflights are answered by the cross-origin layer on any path.
  for (const std::string path : {"/cmd", "/nothing"}) {
    auto answer = client.request(get_request("OPTIONS", path, "Origin: https://a.example\r\n"
                                                               "Access-Control-Request-Method: POST\r\n"));
    EXPECT_EQ(answer.result_int(), 200) << path;
    EXPECT_EQ(answer.body(), "");
    EXPECT_EQ(answer[http::field::access_control_allow_origin], "*");
    EXPECT_EQ(answer[http::field::access_control_allow_methods], "GET,POST");
    EXPECT_EQ(answer[http::field::access_control_allow_headers], "*");
    EXPECT_EQ(answer[http::field::vary], "origin, access-control-request-method, access-control-request-headers");
  }
}

std::string form_post(const std::string& target, const std::string& body) {
  return post_request(target, body, "Content-Type: application/x-www-form-urlencoded\r\n");
}

template <class T>
std::vector<T> drain(async::Receiver<T>& receiver) {
  std::vector<T> items;
  for (auto got = receiver.try_recv(); got.has_item(); got = receiver.try_recv()) items.push_back(std::move(*got.item));
  return items;
}

TEST(PostsTest, EachPostReachesItsChannelAsOneMessage) {
  WebServerFixture server;
  RawHttpClient client(server.port);
  namespace wc = core::web_command;
  namespace auth = modules::authentication;
  const std::string proceed_secret = auth::login_secret_digest("k", auth::posted_user_id(R"({"id":"u1"})") + "t1");
  const std::string repeat_secret = auth::login_secret_digest("k", "t2");
  const std::string kick_secret = auth::login_secret_digest("k", "u3");
  for (const std::string& request :
       {form_post("/set_status", "status=Back+at+noon&secret=k"), form_post("/set_status", "secret=k&x=1"),
        form_post("/request_reboot", "secret=k"), form_post("/cmd", "command=kick_all&secret=k"),
        form_post("/cmd", "command=ban+bob+10&secret=wrong"),
        form_post("/auth", "request_token=t1&user=%7B%22id%22%3A%22u1%22%7D&secret=" + proceed_secret),
        form_post("/auth", "request_token=t1&user=u1&secret=a.b"),
        form_post("/repeat_auth", "request_token=t2&secret=" + repeat_secret),
        form_post("/kick", "user=u3&secret=" + kick_secret)}) {
    SCOPED_TRACE(request);
    auto answer = client.request(request);
    // The same bare answer whatever the secret: a caller learns nothing from it.
    EXPECT_EQ(answer.result_int(), 200);
    EXPECT_EQ(answer.body(), "");
    EXPECT_EQ(answer[http::field::content_type], "");
    EXPECT_EQ(answer[http::field::access_control_allow_origin], "*");
  }

  // A post with a wrong secret goes no further than the web server.
  const auto commands = drain(server.web_commands);
  ASSERT_EQ(commands.size(), 4u);
  const auto& set = std::get<wc::ServerStatus>(commands[0]);
  EXPECT_EQ(set.status, std::optional<std::string>("Back at noon"));
  EXPECT_EQ(set.secret, "k");
  EXPECT_EQ(std::get<wc::ServerStatus>(commands[1]).status, std::nullopt);
  EXPECT_EQ(std::get<wc::RequestReboot>(commands[2]).secret, "k");
  EXPECT_EQ(std::get<wc::Cheat>(commands[3]).command, "kick_all");

  const auto posts = drain(server.auth_posts);
  ASSERT_EQ(posts.size(), 3u);
  const auto& proceed = std::get<auth::post::Proceed>(posts[0].command);
  EXPECT_EQ(proceed.request_token, "t1");
  EXPECT_EQ(proceed.user, R"({"id":"u1"})");
  EXPECT_EQ(posts[0].secret, proceed_secret);
  EXPECT_EQ(std::get<auth::post::Repeat>(posts[1].command).request_token, "t2");
  EXPECT_EQ(posts[1].secret, repeat_secret);
  EXPECT_EQ(std::get<auth::post::Kick>(posts[2].command).user, "u3");
  EXPECT_EQ(posts[2].secret, kick_secret);
}

TEST(PostsTest, UnreadableFormsAreRefusedAndSendNothing) {
  WebServerFixture server;
  RawHttpClient client(server.port);
  struct Case {
    std::string request;
    unsigned status;
    std::string body;
  };
  const std::string kType = "Failed to deserialize query string. Expected something of type `";
  const Case cases[] = {
      {post_request("/cmd", "command=x&secret=k"), 415,
       "Form requests must have `Content-Type: x-www-form-urlencoded`"},
      {post_request("/kick", "user=u&secret=k", "Content-Type: text/plain\r\n"), 415,
       "Form requests must have `Content-Type: x-www-form-urlencoded`"},
      {form_post("/auth", ""), 422, kType + "velmoran::web_server::router::AuthForm`. Error: missing field `request_token`"},
      {form_post("/repeat_auth", "request_token=t"), 422,
       kType + "velmoran::web_server::router::RepeatAuthForm`. Error: missing field `secret`"},
      {form_post("/kick", "secret=k"), 422, kType + "velmoran::web_server::router::KickForm`. Error: missing field `user`"},
      {form_post("/request_reboot", "secret=a&secret=b"), 422,
       kType + "velmoran::core::web_command::RequestReboot`. Error: duplicate field `secret`"},
      {form_post("/set_status", "status=x"), 422,
       kType + "velmoran::core::web_command::ServerStatus`. Error: missing field `secret`"},
      {form_post("/cmd", "secret=k"), 422, kType + "velmoran::core::web_command::Cheat`. Error: missing field `command`"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.request);
    auto answer = client.request(c.request);
    EXPECT_EQ(answer.result_int(), c.status);
    EXPECT_EQ(answer.body(), c.body);
    EXPECT_EQ(answer[http::field::content_type], "text/plain; charset=utf-8");
  }

  // Bodies that cannot be read to their end: the transport's error text, and
  // the connection closes after the answer.
  struct CutBody {
    std::string request;
    std::string error;
  };
  const std::string kFormHead = "Host: localhost\r\nContent-Type: application/x-www-form-urlencoded\r\n";
  const CutBody cut_bodies[] = {
      {"POST /set_status HTTP/1.1\r\n" + kFormHead + "Transfer-Encoding: chunked\r\n\r\n8\r\nsecret=k\r\nzz\r\n\r\n",
       "bad chunk"},
      {"POST /kick HTTP/1.1\r\n" + kFormHead + "Content-Length: 40\r\n\r\nuser=u&secret=k", "partial message"},
  };
  for (const CutBody& c : cut_bodies) {
    SCOPED_TRACE(c.request);
    RawHttpClient cut(server.port);
    cut.send(c.request);
    // The client sends nothing more: the server reads to the end of the stream.
    cut.socket().shutdown(boost::asio::ip::tcp::socket::shutdown_send);
    const auto answer = cut.read();
    EXPECT_EQ(answer.result_int(), 400);
    EXPECT_EQ(answer.body(), "Failed to buffer the request body: " + c.error);
    EXPECT_EQ(answer[http::field::content_type], "text/plain; charset=utf-8");
    EXPECT_TRUE(cut.closed_by_server());
  }
  EXPECT_TRUE(drain(server.web_commands).empty());
  EXPECT_TRUE(drain(server.auth_posts).empty());
}

TEST(PostsTest, AGoneReceiverIsLoggedForAuthOnlyAndStillAnswered) {
  WebServerFixture server;
  server.auth_posts.reset();
  server.web_commands.reset();
  velmoran::testing::LogCapture capture;
  RawHttpClient client(server.port);
  EXPECT_EQ(client.request(form_post("/cmd", "command=x&secret=k")).result_int(), 200);
  EXPECT_EQ(client.request(form_post("/kick", "user=u&secret=k")).result_int(), 200);
  EXPECT_EQ(capture.text().find("Failed to send"), std::string::npos) << capture.text();
  const std::string secret = modules::authentication::login_secret_digest("k", "ut");
  EXPECT_EQ(client.request(form_post("/auth", "request_token=t&user=u&secret=" + secret)).result_int(), 200);
  EXPECT_NE(
      capture.text().find("error|velmoran::web_server::router|Failed to send auth command: sending on a closed channel"),
      std::string::npos)
      << capture.text();
}

TEST(RouterTest, SizeGuardRefusesDeclaredAndReadBodiesOverTheLimit) {
  WebServerFixture server;
  {
    RawHttpClient client(server.port);
    // Past the guard; the form reader then refuses a body without a form type.
    EXPECT_EQ(client.request(post_request("/cmd", std::string(10240, 'a'))).result_int(), 415);
  }
  {
    RawHttpClient client(server.port);
    auto answer = client.request("POST /cmd HTTP/1.1\r\nHost: a\r\nContent-Length: 10241\r\n\r\n");
    EXPECT_EQ(answer.result_int(), 403);
    EXPECT_EQ(answer.body(), "");
    EXPECT_EQ(answer[http::field::access_control_allow_origin], "*");
  }
  {
    RawHttpClient client(server.port);
    std::string chunked = "POST /cmd HTTP/1.1\r\nHost: a\r\nTransfer-Encoding: chunked\r\n\r\n";
    for (int i = 0; i < 3; ++i) chunked += "1000\r\n" + std::string(4096, 'b') + "\r\n";
    chunked += "0\r\n\r\n";
    auto answer = client.request(chunked);
    EXPECT_EQ(answer.result_int(), 403);
    EXPECT_EQ(answer.body(), "");
  }
}

// Over the wire the HTTP parser reads Content-Length first: a "+" before the
// digits must not turn into its 400 where the guard would answer, nor stop a
// small body from being read as that length.
TEST(RouterTest, DeclaredLengthsReachTheGuardAsItReadsThem) {
  WebServerFixture server;
  struct Case {
    std::string value;
    std::string body;
    unsigned status;
  };
  const std::vector<Case> cases = {
      {"10241", "", 403},
      {"+10241", "", 403},
      {"010241", "", 403},
      {"+10240", std::string(10240, 'a'), 415},  // past the guard: the form reader wants a form type
      {"+5", "abcde", 415},
      {"18446744073709551616", "", 400},  // no number: the parser refuses it
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.value);
    RawHttpClient client(server.port);
    auto answer = client.request("POST /cmd HTTP/1.1\r\nHost: a\r\nContent-Length: " + c.value + "\r\n\r\n" + c.body);
    EXPECT_EQ(answer.result_int(), c.status);
    if (c.status == 403) { EXPECT_EQ(answer.body(), ""); }
    // A body read as its declared length leaves the connection at the next request.
    if (c.status == 415) { EXPECT_EQ(client.request(get_request("GET", "/")).body(), "PING"); }
  }
}

TEST(RouterTest, BodySizeGuardReadsOnlyPlainDecimalLengths) {
  struct Case {
    std::string value;
    bool refused;
  };
  const std::vector<Case> cases = {
      {"10240", false},         {"10241", true},  {"+10241", true}, {"0010241", true},
      {"abc", false},           {"-5", false},    {"10241 ", false}, {" 10241", false},
      {"99999999999999999999999", false},         {"18446744073709551615", true},
      {"1\x80" "0241", false},  {"", false},
  };
  for (const auto& c : cases) {
    bool reached = false;
    sharedio::Service guarded = body_size_guard([&](sharedio::HttpRequest, sharedio::Respond respond) {
      reached = true;
      respond(sharedio::HttpResponse::empty(204));
    });
    sharedio::HttpRequest request;
    request.method = "POST";
    request.target = "/cmd";
    request.headers.append("Content-Length", c.value);
    unsigned status = 0;
    std::string body = "unset";
    guarded(request, [&](sharedio::HttpResponse response) {
      status = response.status;
      body = response.body;
    });
    EXPECT_EQ(reached, !c.refused) << c.value;
    EXPECT_EQ(status, c.refused ? 403u : 204u) << c.value;
    if (c.refused) {
      EXPECT_EQ(body, "");
    }
  }
}

std::int64_t count_of(const charter::ChartHandle& chart, const std::string& key) {
  std::lock_guard lock(chart->mutex);
  auto it = chart->chart.current.find(key);
  return it == chart->chart.current.end() ? 0 : it->second;
}

TEST(RouterTest, RateLimitGroupCountsLimitsAndAnswersRefusals) {
  ServerOptions options;
  options.rate_seconds = 100;
  options.rate_burst = 2;
  WebServerFixture server(options);
  RawHttpClient client(server.port);

  auto first = client.request(get_request("GET", "/"));
  EXPECT_EQ(first["x-ratelimit-limit"], "2");
  EXPECT_EQ(first["x-ratelimit-remaining"], "1");
  auto second = client.request(post_request("/nothing", ""));
  EXPECT_EQ(second.result_int(), 404);
  EXPECT_EQ(second["x-ratelimit-remaining"], "0");
  auto refused = client.request(get_request("GET", "/net?x=1"));
  EXPECT_EQ(refused.result_int(), 429);
  EXPECT_EQ(refused.body(), "Too Many Requests! Wait for 99s");
  EXPECT_EQ(refused["x-ratelimit-after"], "99");
  EXPECT_EQ(refused["x-ratelimit-limit"], "2");
  EXPECT_EQ(refused["x-ratelimit-remaining"], "0");
  for (const auto& field : refused) {
    const std::string name(field.name_string());
    const bool expected = name.starts_with("x-ratelimit-") || name == "Content-Length" ||
                          name == "access-control-allow-origin" || name == "vary";
    EXPECT_TRUE(expected) << "unexpected header " << name;
  }
  // Preflights are answered before the group: neither counted nor limited.
  EXPECT_EQ(client.request(get_request("OPTIONS", "/net")).result_int(), 200);

  EXPECT_EQ(count_of(server.state->requests_chart, ""), 1);
  EXPECT_EQ(count_of(server.state->requests_chart, "nothing"), 1);
  EXPECT_EQ(count_of(server.state->requests_chart, "net"), 1) << "refused requests are counted too";
}

TEST(RouterTest, WithoutTheRateLimitGroupNothingIsCountedOrLimited) {
  for (auto [seconds, burst] : {std::pair<std::uint64_t, std::uint32_t>{0, 5}, {5, 0}}) {
    ServerOptions options;
    options.rate_seconds = seconds;
    options.rate_burst = burst;
    WebServerFixture server(options);
    server.middleware_bans.banned.insert("127.0.0.1");
    RawHttpClient client(server.port);
    for (int i = 0; i < 8; ++i) {
      auto answer = client.request(get_request("GET", "/", "User-Agent: axios/1.6.0\r\n"));
      EXPECT_EQ(answer.result_int(), 200);
      EXPECT_EQ(answer.count("x-ratelimit-limit"), 0u);
    }
    std::lock_guard lock(server.state->requests_chart->mutex);
    EXPECT_TRUE(server.state->requests_chart->chart.current.empty());
  }
}

TEST(RouterTest, BanFilterRefusesBannedAddressesOnBanPathsAndTwoUserAgents) {
  ServerOptions options;
  options.rate_seconds = 1;
  options.rate_burst = 1000;
  WebServerFixture server(options);
  server.middleware_bans.banned.insert("127.0.0.1");
  velmoran::testing::LogCapture capture;
  RawHttpClient client(server.port);

  auto banned = client.request(get_request("GET", "/ws/abc"));
  EXPECT_EQ(banned.result_int(), 403);
  EXPECT_EQ(banned.body(), "");
  EXPECT_EQ(client.request(get_request("GET", "/news")).result_int(), 403) << "a plain substring test";
  EXPECT_EQ(client.request(get_request("GET", "/WS/abc")).result_int(), 404) << "letter case counts";
  EXPECT_EQ(client.request(get_request("GET", "/")).result_int(), 200);
  EXPECT_EQ(server.middleware_bans.queries.load(), 1) << "one query, then the cache";
  EXPECT_EQ(server.admission_bans.queries.load(), 0) << "the middleware has its own list";

  struct Agent {
    std::string value;
    unsigned status;
  };
  for (const auto& agent : std::vector<Agent>{{"axios/1.6.0", 403}, {"Wget/1.21", 200}, {"curl wget", 403}}) {
    auto answer = client.request(get_request("GET", "/", "User-Agent: " + agent.value + "\r\n"));
    EXPECT_EQ(answer.result_int(), agent.status) << agent.value;
  }
  const std::string text = capture.text();
  EXPECT_NE(text.find("error|velmoran::web_server::router|Addr banned in middleware: 127.0.0.1"), std::string::npos)
      << text;
}

TEST(RouterTest, NoBanCheckLeavesTheGroupWithoutTheFilter) {
  ServerOptions options;
  options.rate_seconds = 1;
  options.rate_burst = 1000;
  options.ban_check = false;
  WebServerFixture server(options);
  server.middleware_bans.banned.insert("127.0.0.1");
  RawHttpClient client(server.port);
  EXPECT_EQ(client.request(get_request("GET", "/archives/x")).result_int(), 405);
  EXPECT_EQ(client.request(get_request("GET", "/", "User-Agent: axios\r\n")).result_int(), 200);
  EXPECT_EQ(server.middleware_bans.queries.load(), 0);
}

TEST(RouterTest, RequestTracingLines) {
  WebServerFixture server;
  velmoran::testing::LogCapture capture;
  RawHttpClient client(server.port);
  client.request(get_request("GET", "/?q=1"));
  client.request(get_request("GET", "/missing"));
  // Written in absolute form, a WebSocket path still keeps its ticket out of the log.
  const std::string ticket = testing::make_ticket();
  client.request(get_request("GET", "http://localhost/ws/" + ticket));
  const std::string text = capture.text();
  EXPECT_EQ(text.find(ticket), std::string::npos) << text;
  EXPECT_NE(text.find("matched_path=\"/ws/*ticket\"}: request: GET /ws/<ticket>\n"), std::string::npos) << text;
  EXPECT_NE(text.find("info|velmoran::web_server::router|http_request{method=GET matched_path=\"/\"}: request: GET /\n"),
            std::string::npos)
      << text;
  EXPECT_NE(text.find("http_request{method=GET matched_path=\"/\"}: finished processing request latency="),
            std::string::npos);
  EXPECT_NE(text.find(" μs status=200"), std::string::npos);
  EXPECT_NE(text.find("info|velmoran::web_server::router|http_request{method=GET}: request: GET /missing"),
            std::string::npos);
}

TEST(StartServerInfoHttpTest, StartsTheDecoratedRouterOnThePingPort) {
  // A port that was free a moment ago.
  std::uint16_t port = 0;
  {
    boost::asio::io_context io;
    boost::asio::ip::tcp::acceptor probe(io, {boost::asio::ip::tcp::v4(), 0});
    port = probe.local_endpoint().port();
  }
  WebServerFixture base;
  WebStateHandle record = *base.state;
  auto info = std::make_shared<modules::network::ServerInfo>();
  info->ping_port = port;
  record.server_info = info;
  velmoran::testing::LogCapture capture;
  const WebState state = velmoran::testing::RuntimeEnvironment::handle().block_on(
      [&] { return start_server_info_http(std::move(record)); });
  EXPECT_EQ(state->server_info, info);
  ASSERT_TRUE(velmoran::testing::eventually([&] {
    try {
      RawHttpClient client(port);
      return client.request(get_request("GET", "/")).body() == "PING";
    } catch (const std::exception&) {
      return false;
    }
  }));
  EXPECT_NE(capture.text().find("info|velmoran_sharedio::app|[WebServer] Starting HTTP server, port " +
                                std::to_string(port)),
            std::string::npos);
}

}  // namespace
}  // namespace velmoran::web_server
