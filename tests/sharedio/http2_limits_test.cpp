// What one HTTP/2 connection may ask of the server: open streams, decoded
// header bytes, request bytes held at once, how long a request may take to
// end and how long a connection may stay without a stream. Spoken to by a
// client that writes its frames by hand.
#include <utility>  // before Boost.Asio (1.74 needs std::exchange)

#include "sharedio/app.h"
#include "sharedio/blocking.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <map>
#include <memory>
#include <thread>

#include "sharedio/h2_frames.h"
#include "sharedio/test_http.h"

namespace velmoran::sharedio {
namespace http2_limits_test_cases {

using velmoran::testing::H2Frame;
using velmoran::testing::H2TestClient;
using velmoran::testing::H2Type;
using velmoran::testing::RuntimeEnvironment;
using velmoran::testing::hpack_get;

constexpr auto kStreamDeadline = std::chrono::milliseconds(1500);
constexpr auto kIdle = std::chrono::milliseconds(1500);

std::uint16_t start_server(WebServerLimits limits = {}) {
  Router router;
  router.route("/", MethodRoute::get([](HttpRequest, Respond respond) { respond(HttpResponse::text(200, "PING")); }))
      .route("/slow", MethodRoute::get([](HttpRequest request, Respond respond) {
        // Answered a little later, off the runtime's worker: a handler at work.
        run_blocking(
            request.runtime, [] { std::this_thread::sleep_for(std::chrono::milliseconds(300)); },
            [respond] { respond(HttpResponse::text(200, "SLOW")); });
      }));
  limits.header_read = kStreamDeadline;
  limits.idle = kIdle;
  auto task = start_web_server(RuntimeEnvironment::handle(), "HTTP", 0, apply_web_defaults(std::move(router)), limits);
  return task.wait_bound().value_or(0);
}

// What the server did with each stream, read until `done` holds or the
// connection ends: the status of its answer or the code of its reset.
struct Outcomes {
  std::map<std::int32_t, unsigned> status;
  std::map<std::int32_t, std::uint32_t> reset;
  std::optional<std::uint32_t> goaway;
  bool ended = false;
};

template <class F>
Outcomes read_until(H2TestClient& client, F done) {
  Outcomes seen;
  while (!done(seen)) {
    const auto frame = client.read_frame();
    if (!frame) {
      seen.ended = true;
      break;
    }
    if (frame->type == H2Type::Headers) seen.status[frame->stream] = client.status_of(*frame);
    if (frame->type == H2Type::RstStream) seen.reset[frame->stream] = frame->error_code();
    if (frame->type == H2Type::GoAway) seen.goaway = frame->error_code();
  }
  return seen;
}

std::int32_t stream_id(int n) { return 2 * n - 1; }  // the n-th stream a client opens

TEST(Http2LimitsTest, StreamsOverTheAnnouncedMaximumAreRefused) {
  const auto port = start_server();
  // A client that ignores the server's SETTINGS gets REFUSED_STREAM for each
  // stream over 100; the others stay open until their deadline.
  H2TestClient client(port);
  ASSERT_TRUE(client.connected());
  std::string streams;
  for (int n = 1; n <= 150; ++n) streams += H2TestClient::headers(stream_id(n), hpack_get("/"), false);
  ASSERT_TRUE(client.open(false));
  ASSERT_TRUE(client.send(streams));
  auto seen = read_until(client, [](const Outcomes& o) { return o.reset.size() >= 150 || o.goaway; });
  EXPECT_FALSE(seen.goaway);
  for (int n = 1; n <= 150; ++n) {
    SCOPED_TRACE(n);
    ASSERT_TRUE(seen.reset.contains(stream_id(n)));
    // The unfinished ones are dropped at their deadline.
    EXPECT_EQ(seen.reset[stream_id(n)], n <= 100 ? NGHTTP2_CANCEL : NGHTTP2_REFUSED_STREAM);
  }
  // The connection itself goes on.
  ASSERT_TRUE(client.send(H2TestClient::headers(stream_id(151), hpack_get("/"), true)));
  seen = read_until(client, [](const Outcomes& o) { return o.status.contains(stream_id(151)) || o.ended; });
  EXPECT_EQ(seen.status[stream_id(151)], 200u);

  // One that has acknowledged the maximum and still passes it breaks the
  // protocol: the connection ends.
  H2TestClient strict(port);
  ASSERT_TRUE(strict.open(false));
  const auto settings = strict.read_frame();
  ASSERT_TRUE(settings && settings->type == H2Type::Settings);
  std::string more = velmoran::testing::h2_frame(H2Type::Settings, velmoran::testing::kH2Ack, 0, "");
  for (int n = 1; n <= 101; ++n) more += H2TestClient::headers(stream_id(n), hpack_get("/"), false);
  ASSERT_TRUE(strict.send(more));
  seen = read_until(strict, [](const Outcomes& o) { return o.goaway || o.ended; });
  EXPECT_TRUE(seen.goaway.has_value());
}

TEST(Http2LimitsTest, DecodedHeaderListsOverTheLimitAreRefusedAndTheConnectionGoesOn) {
  const auto port = start_server();
  // One 4,000-byte header put into the table once, then named by one byte a
  // reference: a few hundred bytes on the wire decode to far more.
  const std::string big = velmoran::testing::hpack_indexed_literal("x-big", std::string(4000, 'b'));
  struct Case {
    int references;
    unsigned status;
  };
  const Case cases[] = {{10, 200u}, {17, 431u}, {10000, 431u}};
  H2TestClient client(port);
  ASSERT_TRUE(client.open(false));
  int n = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.references);
    ++n;
    std::string block = hpack_get("/") + (n == 1 ? big : std::string());
    block.append(static_cast<std::size_t>(c.references) - (n == 1 ? 1 : 0), velmoran::testing::kHpackNewestEntry);
    // Split into frames the server takes (16 KiB at most), as HEADERS and CONTINUATION.
    std::string frames;
    for (std::size_t at = 0; at < block.size(); at += 16000) {
      const bool first = at == 0;
      const bool last = at + 16000 >= block.size();
      frames += velmoran::testing::h2_frame(first ? H2Type::Headers : static_cast<H2Type>(9),
                                            (first ? velmoran::testing::kH2EndStream : 0) |
                                                (last ? velmoran::testing::kH2EndHeaders : 0),
                                            stream_id(n), block.substr(at, 16000));
    }
    ASSERT_TRUE(client.send(frames));
    const auto seen = read_until(client, [&](const Outcomes& o) { return o.status.contains(stream_id(n)) || o.ended; });
    EXPECT_EQ(seen.status.at(stream_id(n)), c.status);
  }
}

TEST(Http2LimitsTest, StreamsHoldingTooManyRequestBytesTogetherAreRefused) {
  const auto port = start_server();
  // Unfinished requests of 60 KB of headers each: the connection may hold
  // about 1 MiB of them, so some of twenty are refused.
  const std::string big = velmoran::testing::hpack_indexed_literal("x-big", std::string(4000, 'b'));
  H2TestClient client(port);
  ASSERT_TRUE(client.open(false));
  std::string streams;
  for (int n = 1; n <= 20; ++n) {
    std::string block = hpack_get("/") + (n == 1 ? big + std::string(14, velmoran::testing::kHpackNewestEntry)
                                                 : std::string(15, velmoran::testing::kHpackNewestEntry));
    streams += H2TestClient::headers(stream_id(n), block, false);
  }
  ASSERT_TRUE(client.send(streams));
  const auto seen = read_until(client, [](const Outcomes& o) {
    return std::any_of(o.reset.begin(), o.reset.end(), [](const auto& r) { return r.second == NGHTTP2_CANCEL; });
  });
  std::size_t refused = 0;
  for (const auto& [id, code] : seen.reset) refused += code == NGHTTP2_REFUSED_STREAM;
  EXPECT_GE(refused, 3u);
  EXPECT_LE(refused, 5u);
  EXPECT_FALSE(seen.goaway);
}

// Unfinished requests of 60 KB of headers each (one header put into the
// connection's table, then named by reference).
std::string held_headers(int streams) {
  const std::string big = velmoran::testing::hpack_indexed_literal("x-big", std::string(4000, 'b'));
  std::string frames;
  for (int n = 1; n <= streams; ++n) {
    std::string block = hpack_get("/") + (n == 1 ? big + std::string(14, velmoran::testing::kHpackNewestEntry)
                                                 : std::string(15, velmoran::testing::kHpackNewestEntry));
    frames += H2TestClient::headers(stream_id(n), block, false);
  }
  return frames;
}

// Sends `frames` and a PING on `client`: its answer comes once the server
// has taken every frame before it. False when a stream was reset meanwhile.
bool taken_without_a_reset(H2TestClient& client, const std::string& frames) {
  if (!client.send(frames + velmoran::testing::h2_frame(H2Type::Ping, 0, 0, std::string(8, 'p')))) return false;
  for (;;) {
    const auto frame = client.read_frame();
    if (!frame || frame->type == H2Type::RstStream) return false;
    if (frame->type == H2Type::Ping) return true;
  }
}

// The request bytes held by the open streams of one client address's
// connections have a budget, and those of all connections another: many
// connections, each within its own, hold no more than these.
TEST(Http2LimitsTest, AddressesAndTheServerHaveBudgetsOfHeldRequestBytes) {
  WebServerLimits limits;
  limits.max_held_bytes_per_address = 150 * 1024;
  limits.max_held_bytes = 256 * 1024;
  const auto port = start_server(limits);
  // Two streams of 60 KB from the first address, then a third on another
  // connection of the same address: past its budget.
  auto first = std::make_unique<H2TestClient>(port, "127.0.0.1");
  ASSERT_TRUE(first->open(false));
  ASSERT_TRUE(taken_without_a_reset(*first, held_headers(2)));
  H2TestClient same_address(port, "127.0.0.1");
  ASSERT_TRUE(same_address.open(false));
  ASSERT_TRUE(same_address.send(held_headers(1)));
  auto seen = read_until(same_address, [](const Outcomes& o) { return o.reset.contains(1) || o.ended; });
  EXPECT_EQ(seen.reset[1], NGHTTP2_REFUSED_STREAM) << "the address's budget";
  // Two from a second address fit; one from a third passes the server's.
  H2TestClient second(port, "127.0.0.2");
  ASSERT_TRUE(second.open(false));
  ASSERT_TRUE(taken_without_a_reset(second, held_headers(2)));
  H2TestClient third(port, "127.0.0.3");
  ASSERT_TRUE(third.open(false));
  ASSERT_TRUE(third.send(held_headers(1)));
  seen = read_until(third, [](const Outcomes& o) { return o.reset.contains(1) || o.ended; });
  EXPECT_EQ(seen.reset[1], NGHTTP2_REFUSED_STREAM) << "the server's budget";
  // The first connection gone, its bytes are free for its address and the others.
  first.reset();
  for (H2TestClient* client : {&same_address, &third}) {
    EXPECT_TRUE(velmoran::testing::eventually([&] {
      static std::int32_t id = 1;
      id += 2;
      std::string block = hpack_get("/") + std::string(15, velmoran::testing::kHpackNewestEntry);
      if (!client->send(H2TestClient::headers(id, block, true))) return false;
      const auto answer = read_until(*client, [&](const Outcomes& o) {
        return o.status.contains(id) || o.reset.contains(id) || o.ended;
      });
      return answer.status.contains(id) && answer.status.at(id) == 200u;
    }));
  }
}

// A client that never opens its flow-control window holds neither the
// stream whose answer waits nor, after it, the connection.
TEST(Http2LimitsTest, AnAnswerTheClientNeverLetsThroughIsResetAndTheConnectionCloses) {
  WebServerLimits limits;
  limits.answer_progress_window = std::chrono::milliseconds(500);
  const auto port = start_server(limits);
  H2TestClient client(port);
  std::string window_zero;
  for (const int byte : {0x00, 0x04, 0x00, 0x00, 0x00, 0x00}) window_zero.push_back(static_cast<char>(byte));
  ASSERT_TRUE(client.send(std::string(velmoran::testing::kH2Preface) +
                          velmoran::testing::h2_frame(H2Type::Settings, 0, 0, window_zero)));
  ASSERT_TRUE(client.send(H2TestClient::headers(1, hpack_get("/"), true)));
  const auto seen = read_until(client, [](const Outcomes& o) { return o.ended; });
  EXPECT_EQ(seen.status.at(1), 200u) << "the answer's head is not held back by the window";
  EXPECT_EQ(seen.reset.at(1), NGHTTP2_CANCEL);
  EXPECT_EQ(seen.goaway, NGHTTP2_NO_ERROR);
}

TEST(Http2LimitsTest, AConnectionWithoutStreamsClosesAfterTheIdleTime) {
  struct Case {
    std::string name;
    bool request_first;  // the idle time then runs from the end of its stream
    bool ping;           // a PING every 200 ms: a deadline per read would never pass
  };
  const Case cases[] = {{"pinging, never a stream", false, true}, {"silent after a request", true, false}};
  const auto port = start_server();
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    H2TestClient client(port);
    ASSERT_TRUE(client.open(false));
    if (c.request_first) {
      ASSERT_TRUE(client.send(H2TestClient::headers(1, hpack_get("/"), true)));
      auto answered = read_until(client, [](const Outcomes& o) { return o.status.contains(1) || o.ended; });
      ASSERT_EQ(answered.status[1], 200u);
    }
    std::atomic<bool> stop{false};
    std::thread pinger([&] {
      while (c.ping && !stop) {
        if (!client.send(velmoran::testing::h2_frame(H2Type::Ping, 0, 0, std::string(8, 'p')))) break;
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
      }
    });
    const auto seen = read_until(client, [](const Outcomes& o) { return o.goaway.has_value(); });
    stop = true;
    pinger.join();
    EXPECT_EQ(seen.goaway, NGHTTP2_NO_ERROR);
    EXPECT_TRUE(read_until(client, [](const Outcomes& o) { return o.ended; }).ended);
  }
}

// Streams opened and reset at once, over and over: more than 100 resets
// within 10 s and the connection gets GOAWAY (ENHANCE_YOUR_CALM) and ends,
// also while the handlers of those streams are still at work; 100 leave it
// going on.
TEST(Http2LimitsTest, AClientThatKeepsResettingItsStreamsLosesTheConnection) {
  struct Case {
    const char* name;
    const char* path;
    int resets;
    bool cut;
  };
  const Case cases[] = {
      {"100 resets", "/", 100, false},
      {"101 resets", "/", 101, true},
      {"101 resets of streams whose handlers are at work", "/slow", 101, true},
  };
  const auto port = start_server();
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    H2TestClient client(port);
    ASSERT_TRUE(client.open(false));
    std::string rst_payload(4, '\0');
    rst_payload[3] = static_cast<char>(NGHTTP2_CANCEL);
    // In rounds of at most 50 open streams: HEADERS, a moment for the
    // handlers to start, then the resets.
    int n = 0;
    while (n < c.resets) {
      const int first = n + 1;
      const int last = std::min(c.resets, n + 50);
      std::string opened;
      std::string resets;
      for (int k = first; k <= last; ++k) {
        opened += H2TestClient::headers(stream_id(k), hpack_get(c.path), true);
        resets += velmoran::testing::h2_frame(H2Type::RstStream, 0, stream_id(k), rst_payload);
      }
      if (!client.send(opened)) break;
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
      if (!client.send(resets)) break;
      n = last;
    }
    const std::int32_t next = stream_id(c.resets + 1);
    client.send(H2TestClient::headers(next, hpack_get("/"), true));
    const auto seen = read_until(client, [&](const Outcomes& o) { return o.status.contains(next) || o.ended; });
    if (c.cut) {
      EXPECT_EQ(seen.goaway, NGHTTP2_ENHANCE_YOUR_CALM);
      EXPECT_TRUE(seen.ended);
      EXPECT_FALSE(seen.status.contains(next));
    } else {
      EXPECT_FALSE(seen.goaway);
      EXPECT_EQ(seen.status.at(next), 200u);
    }
  }
}

TEST(Http2LimitsTest, APrefaceSentAByteAtATimeHasOneDeadline) {
  const auto port = start_server();
  H2TestClient client(port);
  // 24 bytes, one every 200 ms: 4.8 s in all, the deadline is 1.5 s.
  bool refused = false;
  for (char byte : velmoran::testing::kH2Preface) {
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    if (!client.send(std::string_view(&byte, 1))) {
      refused = true;
      break;
    }
  }
  // The server has closed: reading ends without a frame.
  EXPECT_TRUE(refused || !client.read_frame().has_value());
}

}  // namespace http2_limits_test_cases
}  // namespace velmoran::sharedio
