// Answers a client has not taken yet: they count against the budgets of
// held bytes (per connection, per client address, in all) as request bytes
// do, a request past them is refused until the client reads, and an answer
// must keep moving at a minimum rate however the client paces its window or
// its reading. A body shared by many answers goes out like any other.
#include <utility>  // before Boost.Asio (1.74 needs std::exchange)

#include "sharedio/app.h"

#include <sys/socket.h>

#include <atomic>
#include <chrono>
#include <map>
#include <memory>
#include <string>
#include <thread>

#include "sharedio/h2_frames.h"
#include "sharedio/test_http.h"

namespace velmoran::sharedio {
namespace answer_limits_test_cases {

using velmoran::testing::H2TestClient;
using velmoran::testing::H2Type;
using velmoran::testing::RawHttpClient;
using velmoran::testing::RuntimeEnvironment;
using velmoran::testing::get_request;
using velmoran::testing::h2_frame;
using velmoran::testing::hpack_get;

constexpr std::size_t kKiB = 1024;
const auto kShared = std::make_shared<const std::string>(std::string(100 * kKiB, 's'));

// "/" PING, "/big/<KiB>" that many KiB, "/shared" one body handed to every answer.
std::uint16_t start_server(WebServerLimits limits = {}) {
  Router router;
  router.route("/", MethodRoute::get([](HttpRequest, Respond respond) { respond(HttpResponse::text(200, "PING")); }))
      .route("/big/*kib", MethodRoute::get([](HttpRequest request, Respond respond) {
        const auto* kib = request.extensions.get<PathCapture>();
        respond(HttpResponse::text(200, std::string(std::stoul(kib->value) * kKiB, 'b')));
      }))
      .route("/shared", MethodRoute::get([](HttpRequest, Respond respond) {
        HttpResponse response = HttpResponse::empty(200);
        response.shared_body = kShared;
        respond(std::move(response));
      }));
  auto task = start_web_server(RuntimeEnvironment::handle(), "HTTP", 0, apply_web_defaults(std::move(router)), limits);
  return task.wait_bound().value_or(0);
}

// A request of `method` for `path` (the method as a literal after the static
// table's :method name).
std::string hpack_request(std::string_view method, std::string_view path) {
  if (method == "GET") return hpack_get(path);
  return velmoran::testing::hpack_integer(2, 4, 0x00) + velmoran::testing::hpack_string(method) +
         hpack_get(path).substr(1);
}

std::string window_update(std::int32_t stream, std::uint32_t increment) {
  std::string payload;
  for (int shift = 24; shift >= 0; shift -= 8) payload.push_back(static_cast<char>(increment >> shift));
  return h2_frame(static_cast<H2Type>(8), 0, stream, payload);
}

// The preface and SETTINGS with an initial stream window of 0: no answer
// byte moves until the client says so.
bool open_closed_window(H2TestClient& client) {
  std::string window_zero;
  for (const int byte : {0x00, 0x04, 0x00, 0x00, 0x00, 0x00}) window_zero.push_back(static_cast<char>(byte));
  return client.send(std::string(velmoran::testing::kH2Preface) + h2_frame(H2Type::Settings, 0, 0, window_zero));
}

struct Seen {
  std::map<std::int32_t, unsigned> status;
  std::map<std::int32_t, std::uint32_t> reset;
  std::map<std::int32_t, std::size_t> data;
  std::map<std::int32_t, bool> ended;  // END_STREAM seen
  std::optional<std::uint32_t> goaway;
  bool closed = false;
};

template <class F>
void read_until(H2TestClient& client, Seen& seen, F done) {
  while (!done(seen)) {
    const auto frame = client.read_frame();
    if (!frame) {
      seen.closed = true;
      return;
    }
    const bool end = (frame->flags & velmoran::testing::kH2EndStream) != 0;
    if (frame->type == H2Type::Headers) seen.status[frame->stream] = client.status_of(*frame);
    if (frame->type == H2Type::Data) seen.data[frame->stream] += frame->payload.size();
    if ((frame->type == H2Type::Headers || frame->type == H2Type::Data) && end) seen.ended[frame->stream] = true;
    if (frame->type == H2Type::RstStream) seen.reset[frame->stream] = frame->error_code();
    if (frame->type == H2Type::GoAway) seen.goaway = frame->error_code();
  }
}

bool settled(const Seen& seen, std::int32_t id) { return seen.status.contains(id) || seen.reset.contains(id); }

std::int32_t stream_id(int n) { return 2 * n - 1; }

// One HTTP/2 request on `client`, answered whole: the answer's status, or 0
// when the stream was reset.
unsigned h2_get(H2TestClient& client, std::int32_t id, std::string_view path) {
  if (!client.send(H2TestClient::headers(id, hpack_get(path), true))) return 0;
  Seen seen;
  read_until(client, seen, [id](const Seen& s) { return s.reset.contains(id) || s.ended.contains(id) || s.closed; });
  return seen.reset.contains(id) ? 0 : seen.status[id];
}

// Five answers asked for at once on a window the client never opens: as
// many go as the connection's budget of 1 MiB holds; one larger than the
// whole budget goes, alone; the others are refused.
TEST(AnswerLimitsTest, AnswersWaitingOnAClosedWindowCountAgainstTheConnectionsBudget) {
  struct Case {
    const char* name;
    int kib;
    int answered;
    const char* from;  // an address of its own: the cases' budgets do not meet
  };
  const Case cases[] = {
      {"small answers all go", 1, 5, "127.0.0.11"},
      {"400 KiB answers: two fit", 400, 2, "127.0.0.12"},
      {"2 MiB: larger than the budget, alone", 2048, 1, "127.0.0.13"},
  };
  const auto port = start_server();
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    H2TestClient client(port, c.from);
    ASSERT_TRUE(open_closed_window(client));
    std::string requests;
    for (int n = 1; n <= 5; ++n) {
      requests += H2TestClient::headers(stream_id(n), hpack_get("/big/" + std::to_string(c.kib)), true);
    }
    ASSERT_TRUE(client.send(requests));
    Seen seen;
    read_until(client, seen, [](const Seen& s) {
      for (int n = 1; n <= 5; ++n) {
        if (!settled(s, stream_id(n))) return s.closed;
      }
      return true;
    });
    int answered = 0;
    for (int n = 1; n <= 5; ++n) {
      if (seen.status.contains(stream_id(n))) {
        ++answered;
        EXPECT_EQ(seen.status[stream_id(n)], 200u);
      } else {
        EXPECT_EQ(seen.reset[stream_id(n)], NGHTTP2_REFUSED_STREAM);
      }
    }
    EXPECT_EQ(answered, c.answered);
  }
}

// What one connection's client has not taken holds back the other
// connections of its address, HTTP/2 and HTTP/1.1 alike, and no other
// address; once it reads, its address is served again.
TEST(AnswerLimitsTest, AnAddressWhoseAnswersWaitIsRefusedUntilItsClientReads) {
  const auto port = start_server();
  H2TestClient stalled(port, "127.0.0.1");
  ASSERT_TRUE(open_closed_window(stalled));
  ASSERT_TRUE(stalled.send(H2TestClient::headers(1, hpack_get("/big/2048"), true)));
  Seen seen;
  read_until(stalled, seen, [](const Seen& s) { return settled(s, 1) || s.closed; });
  ASSERT_EQ(seen.status[1], 200u) << "the answer's head goes; its 2 MiB wait for the window";

  H2TestClient same_address(port, "127.0.0.1");
  ASSERT_TRUE(same_address.open(false));
  EXPECT_EQ(h2_get(same_address, 1, "/"), 0u) << "refused (REFUSED_STREAM)";
  RawHttpClient http1_same_address(port, "127.0.0.1");
  EXPECT_EQ(http1_same_address.request(get_request("GET", "/")).result_int(), 503);
  H2TestClient other_address(port, "127.0.0.2");
  ASSERT_TRUE(other_address.open(false));
  EXPECT_EQ(h2_get(other_address, 1, "/"), 200u);

  // The client takes its answer: the address is served again.
  ASSERT_TRUE(stalled.send(window_update(0, 4 * 1024 * 1024) + window_update(1, 4 * 1024 * 1024)));
  read_until(stalled, seen, [](const Seen& s) { return s.ended.contains(1) || s.reset.contains(1) || s.closed; });
  EXPECT_EQ(seen.data[1], 2048 * kKiB);
  EXPECT_FALSE(seen.reset.contains(1));
  std::int32_t id = 1;
  EXPECT_TRUE(velmoran::testing::eventually([&] { return h2_get(same_address, id += 2, "/") == 200u; }));
  EXPECT_EQ(http1_same_address.request(get_request("GET", "/")).body(), "PING");
}

// An HTTP/1.1 client with a small receive buffer that reads nothing of a
// 12 MiB answer: most of it waits in the server, and holds the address
// (not the others: the server's budget of 16 MiB still has room).
TEST(AnswerLimitsTest, AnHttp1AnswerTheClientDoesNotReadHoldsItsAddressBack) {
  const auto port = start_server();
  RawHttpClient stalled(port, "127.0.0.1");
  const int small = 16 * 1024;
  ::setsockopt(stalled.socket().native_handle(), SOL_SOCKET, SO_RCVBUF, &small, sizeof small);
  stalled.send(get_request("GET", "/big/12288"));
  RawHttpClient same_address(port, "127.0.0.1");
  EXPECT_TRUE(velmoran::testing::eventually(
      [&] { return same_address.request(get_request("GET", "/")).result_int() == 503; }));
  RawHttpClient other_address(port, "127.0.0.2");
  EXPECT_EQ(other_address.request(get_request("GET", "/")).body(), "PING");
  EXPECT_EQ(stalled.read().body().size(), 12288 * kKiB);
  EXPECT_TRUE(velmoran::testing::eventually(
      [&] { return same_address.request(get_request("GET", "/")).result_int() == 200; }));
}

// A client that opens its window a byte at a time keeps the answer moving,
// but too slowly: it is reset like one that never opens it. A client that
// lets it move at a fair pace gets all of it.
TEST(AnswerLimitsTest, AnHttp2AnswerMustMoveAtAMinimumRate) {
  struct Case {
    const char* name;
    std::uint32_t window_every_100_ms;
    bool whole;
  };
  const Case cases[] = {
      {"a byte of window every 100 ms", 1, false},
      {"2 KiB of window every 100 ms", 2048, true},
  };
  WebServerLimits limits;
  limits.answer_progress_window = std::chrono::milliseconds(500);
  const auto port = start_server(limits);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    H2TestClient client(port);
    ASSERT_TRUE(open_closed_window(client));
    ASSERT_TRUE(client.send(H2TestClient::headers(1, hpack_get("/big/16"), true)));
    std::atomic<bool> stop{false};
    std::thread opener([&] {
      while (!stop && client.send(window_update(1, c.window_every_100_ms))) {
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
      }
    });
    Seen seen;
    read_until(client, seen, [](const Seen& s) { return s.ended.contains(1) || s.reset.contains(1) || s.closed; });
    stop = true;
    opener.join();
    if (c.whole) {
      EXPECT_EQ(seen.data[1], 16 * kKiB);
      EXPECT_FALSE(seen.reset.contains(1));
    } else {
      EXPECT_EQ(seen.reset[1], NGHTTP2_CANCEL);
      EXPECT_LT(seen.data[1], 16 * kKiB);
    }
  }
}

// An HTTP/1.1 client that stops reading loses the connection once its
// answer has not moved for the window; one that reads gets all of it.
TEST(AnswerLimitsTest, AnHttp1AnswerMustMoveAtAMinimumRate) {
  WebServerLimits limits;
  limits.answer_progress_window = std::chrono::milliseconds(1000);
  const auto port = start_server(limits);
  for (const bool reads : {false, true}) {
    SCOPED_TRACE(reads ? "reads at once" : "reads nothing for 3 s");
    RawHttpClient client(port, reads ? "127.0.0.2" : "127.0.0.3");
    const int small = 16 * 1024;
    ::setsockopt(client.socket().native_handle(), SOL_SOCKET, SO_RCVBUF, &small, sizeof small);
    client.send(get_request("GET", "/big/12288"));
    if (!reads) std::this_thread::sleep_for(std::chrono::milliseconds(3000));
    std::size_t got = 0;
    try {
      got = client.read().body().size();
    } catch (const boost::system::system_error&) {
      got = 0;  // the connection ended inside the body
    }
    EXPECT_EQ(got == 12288 * kKiB, reads);
  }
}

// A body handed to many answers goes out whole to each, and a HEAD request
// gets its length without it, on both protocols.
TEST(AnswerLimitsTest, ASharedBodyIsSentLikeAnyOther) {
  const auto port = start_server();
  RawHttpClient http1(port);
  EXPECT_EQ(http1.request(get_request("GET", "/shared")).body(), *kShared);
  const auto head = http1.request(get_request("HEAD", "/shared"), true);
  EXPECT_EQ(head[boost::beast::http::field::content_length], std::to_string(kShared->size()));
  EXPECT_TRUE(head.body().empty());

  H2TestClient http2(port);
  ASSERT_TRUE(http2.open(true));
  ASSERT_TRUE(http2.send(window_update(0, 1024 * 1024)));
  ASSERT_TRUE(http2.send(H2TestClient::headers(1, hpack_request("GET", "/shared"), true)));
  ASSERT_TRUE(http2.send(H2TestClient::headers(3, hpack_request("HEAD", "/shared"), true)));
  ASSERT_TRUE(http2.send(window_update(1, 1024 * 1024)));
  Seen seen;
  read_until(http2, seen, [](const Seen& s) { return (s.ended.contains(1) && s.ended.contains(3)) || s.closed; });
  EXPECT_EQ(seen.data[1], kShared->size());
  EXPECT_EQ(seen.status[3], 200u);
  EXPECT_FALSE(seen.data.contains(3)) << "no body for HEAD";
}

}  // namespace answer_limits_test_cases
}  // namespace velmoran::sharedio
