// The relay link against a fake relay service on loopback: the peer-key
// handshake, framing across TCP segments, the client table (capacity,
// duplicate tokens, disconnects), pings, authentication posts and the ends of
// the link; plus the frame reader and the relay address reader on their own.
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <netinet/tcp.h>

#include <chrono>
#include <future>
#include <string>
#include <thread>
#include <variant>
#include <vector>

#include "async_runtime/runtime.h"
#include "modules/network/protos/main.msg.h"
#include "modules/network/protos/relay.msg.h"
#include "modules/network/relay/framing.h"
#include "modules/network/relay/peer.h"
#include "support/fake_relay.h"

namespace velmoran::modules::network {
namespace relay_link_cases {

using namespace std::chrono_literals;
using Bytes = std::vector<std::uint8_t>;
using velmoran::testing::FakeRelayLink;

constexpr std::uint8_t kMask = 90;

RuntimeThread& test_runtime() {
  // Never stopped: link tasks of finished tests may still be winding down.
  static RuntimeThread& runtime = *new RuntimeThread(start_async_runtime());
  return runtime;
}

// Polls a channel until it yields an item or closes, or the limit passes.
template <class T>
async::RecvResult<T> recv_within(async::Receiver<T>& receiver, std::chrono::milliseconds limit = 3s) {
  const auto deadline = std::chrono::steady_clock::now() + limit;
  for (;;) {
    auto r = receiver.try_recv();
    if (r.status != async::RecvStatus::Empty || std::chrono::steady_clock::now() >= deadline) return r;
    std::this_thread::sleep_for(2ms);
  }
}

protos::ClientConnected connected(std::uint32_t token, std::string addr = "10.0.0.7") {
  protos::ClientConnected m;
  m.token = token;
  m.addr = std::move(addr);
  return m;
}
protos::ClientDataReceived data(std::uint32_t token, Bytes bytes) {
  protos::ClientDataReceived m;
  m.token = token;
  m.data = std::move(bytes);
  return m;
}
protos::ClientDisconnected disconnected(std::uint32_t token) {
  protos::ClientDisconnected m;
  m.token = token;
  return m;
}

// One link under test: the server's side as the world set-up holds it and
// the fake relay at the other end, connected.
class RelayLinkTest : public ::testing::Test {
 protected:
  void start(std::uint32_t limit = 25) {
    auto connections = async::unbounded_channel<ClientConnection>();
    auto posts = async::unbounded_channel<authentication::AuthPost>();
    RelayLinkEnds ends;
    ends.new_connections = std::move(connections.sender);
    peer_key_ = ends.peer_key.get_future();
    ends.auth_posts = std::move(posts.sender);
    ends.connections_limit = limit;
    ends.frame_mask = kMask;
    new_connections_ = std::move(connections.receiver);
    auth_posts_ = std::move(posts.receiver);
    spawn_relay_task(test_runtime().handle, {"127.0.0.1", relay_.port()}, std::move(ends));
    ASSERT_TRUE(relay_.accept_link());
  }

  // The next connection the link hands the game.
  ClientConnection next_connection() {
    auto r = recv_within(new_connections_);
    EXPECT_TRUE(r.has_item());
    return r.has_item() ? std::move(*r.item) : ClientConnection{};
  }

  // A codec frame of the game protocol, as a client would send it.
  template <class T>
  Bytes client_frame(const T& message) const {
    return relay_.codec().encode_frame(message);
  }

  FakeRelayLink relay_{kMask};
  std::future<std::uint32_t> peer_key_;
  async::Receiver<ClientConnection> new_connections_;
  async::Receiver<authentication::AuthPost> auth_posts_;
};

TEST_F(RelayLinkTest, PeerKeyComesOnceAndASecondKeyIsIgnored) {
  start();
  protos::RelayStarted first;
  first.peer_key = 4711;
  ASSERT_TRUE(relay_.send(first));
  ASSERT_EQ(peer_key_.wait_for(3s), std::future_status::ready);
  EXPECT_EQ(peer_key_.get(), 4711u);

  protos::RelayStarted second;
  second.peer_key = 5;
  // A second key, an undecodable frame and a relay ping change nothing: the link stays up.
  const Bytes garbage{0x00, 0x00, 0x00, 0x03, 0x01, 0x02, 0x03};
  ASSERT_TRUE(relay_.send(second));
  ASSERT_TRUE(relay_.send_raw(garbage));
  ASSERT_TRUE(relay_.send(protos::RelayPing{}));
  ASSERT_TRUE(relay_.send(connected(0, "")));
  const ClientConnection client = next_connection();
  EXPECT_FALSE(client.address.has_value());  // an empty address is none
  ASSERT_TRUE(client.outbound.relay.has_value());
  EXPECT_EQ(client.outbound.relay->token, 0u);
}

TEST_F(RelayLinkTest, LinkFailingBeforeTheKeyDropsThePromiseAtOnce) {
  // Nobody listens on the port: the connection is refused.
  const std::uint16_t port = [] {
    FakeRelayLink gone(kMask);
    return gone.port();
  }();
  RelayLinkEnds ends;
  auto key = ends.peer_key.get_future();
  auto connections = async::unbounded_channel<ClientConnection>();
  ends.new_connections = std::move(connections.sender);
  spawn_relay_task(test_runtime().handle, {"127.0.0.1", port}, std::move(ends));
  ASSERT_EQ(key.wait_for(3s), std::future_status::ready);
  EXPECT_THROW(key.get(), std::future_error);
  EXPECT_EQ(recv_within(connections.receiver).status, async::RecvStatus::Closed);
}

// The same three messages cut into TCP segments in different places: the
// link must see whole frames, in order, however they arrive.
TEST_F(RelayLinkTest, FramesSplitAndCoalescedAcrossSegments) {
  start();
  const Bytes ping_frame = client_frame(protos::Ping{});
  const Bytes spawn_like = client_frame(protos::ServerIsFull{});
  const std::size_t stream_size =
      relay_.framed(connected(100)).size() + relay_.framed(data(100, ping_frame)).size() +
      relay_.framed(data(100, spawn_like)).size();
  // Each case: cut positions into `stream` (one segment between two cuts).
  struct Case {
    const char* name;
    std::vector<std::size_t> cuts;
  };
  std::vector<Case> cases = {
      {"everything in one segment", {}},
      {"cut inside the first length prefix", {2}},
      {"cut right after a length prefix", {4}},
      {"cut inside the last frame's body", {stream_size - 3}},
  };
  Case every_byte{"every byte its own segment", {}};
  for (std::size_t i = 1; i < stream_size; ++i) every_byte.cuts.push_back(i);
  cases.push_back(every_byte);

  std::uint32_t token = 100;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A fresh token per case, so each case registers a client of its own.
    Bytes bytes = relay_.framed(connected(token));
    for (const Bytes& chunk : {relay_.framed(data(token, ping_frame)), relay_.framed(data(token, spawn_like))}) {
      bytes.insert(bytes.end(), chunk.begin(), chunk.end());
    }
    std::size_t from = 0;
    std::vector<std::size_t> cuts = c.cuts;
    cuts.push_back(bytes.size());
    for (std::size_t cut : cuts) {
      cut = std::min(cut, bytes.size());
      ASSERT_TRUE(relay_.send_raw(std::span<const std::uint8_t>(bytes.data() + from, cut - from)));
      from = cut;
      if (cuts.size() < 10) std::this_thread::sleep_for(5ms);  // separate segments
    }
    ClientConnection client = next_connection();
    ASSERT_TRUE(client.outbound.relay.has_value());
    EXPECT_EQ(client.outbound.relay->token, token);
    auto first = recv_within(client.inbound);
    ASSERT_TRUE(first.has_item());
    EXPECT_EQ(first.item->kind, InboundEvent::Kind::Data);
    EXPECT_EQ(first.item->data, ping_frame);
    auto second = recv_within(client.inbound);
    ASSERT_TRUE(second.has_item());
    EXPECT_EQ(second.item->data, spawn_like);
    // The ping came back to that client at once.
    auto echo = relay_.read_until<protos::SendDataToClient>();
    ASSERT_TRUE(echo.has_value());
    EXPECT_EQ(echo->token, token);
    EXPECT_EQ(echo->data, ping_frame);
    ++token;
  }
}

TEST_F(RelayLinkTest, ClientTrafficBothWaysPingsAndUnknownTokens) {
  start();
  ASSERT_TRUE(relay_.send(connected(3, "203.0.113.9")));
  ClientConnection client = next_connection();
  EXPECT_EQ(client.address, "203.0.113.9");

  // Data for an unknown token and a disconnect of one are ignored.
  ASSERT_TRUE(relay_.send(data(77, {1, 2, 3})));
  ASSERT_TRUE(relay_.send(disconnected(77)));
  // A 1-byte frame is never a ping: forwarded, not echoed.
  ASSERT_TRUE(relay_.send(data(3, {0x5a})));
  auto one = recv_within(client.inbound);
  ASSERT_TRUE(one.has_item());
  EXPECT_EQ(one.item->data, Bytes{0x5a});

  // The game's frames and its close go out under the client's token.
  const Bytes frame = client_frame(protos::ServerIsFull{});
  EXPECT_FALSE(send_to_relay_client(*client.outbound.relay, frame));
  EXPECT_FALSE(force_disconnect_relay_client(*client.outbound.relay));
  auto out = relay_.read();
  ASSERT_TRUE(out.has_value());
  ASSERT_NE(out->as<protos::SendDataToClient>(), nullptr);
  EXPECT_EQ(out->as<protos::SendDataToClient>()->token, 3u);
  EXPECT_EQ(out->as<protos::SendDataToClient>()->data, frame);
  auto drop = relay_.read();
  ASSERT_TRUE(drop.has_value());
  ASSERT_NE(drop->as<protos::ForceDisconnectClient>(), nullptr);
  EXPECT_EQ(drop->as<protos::ForceDisconnectClient>()->token, 3u);

  // The relay reports the client gone: the game sees the connection close.
  ASSERT_TRUE(relay_.send(disconnected(3)));
  auto closed = recv_within(client.inbound);
  ASSERT_TRUE(closed.has_item());
  EXPECT_EQ(closed.item->kind, InboundEvent::Kind::Close);
  EXPECT_EQ(recv_within(client.inbound).status, async::RecvStatus::Closed);
}

TEST_F(RelayLinkTest, AuthenticationCallbackBecomesAProceedPost) {
  start();
  protos::RelayAuthenticated auth;
  auth.user = R"({"id":"u1"})";
  auth.request_token = "req-9";
  auth.secret = "s3";
  ASSERT_TRUE(relay_.send(auth));
  auto post = recv_within(auth_posts_);
  ASSERT_TRUE(post.has_item());
  const auto* proceed = std::get_if<authentication::post::Proceed>(&post.item->command);
  ASSERT_NE(proceed, nullptr);
  EXPECT_EQ(proceed->request_token, "req-9");
  EXPECT_EQ(proceed->user, R"({"id":"u1"})");
  EXPECT_EQ(post.item->secret, "s3");
}

TEST_F(RelayLinkTest, CapacityRefusesAtTheLimit) {
  start(2);
  ASSERT_TRUE(relay_.send(connected(1)));
  ASSERT_TRUE(relay_.send(connected(2)));
  ClientConnection first = next_connection();
  ClientConnection second = next_connection();

  ASSERT_TRUE(relay_.send(connected(3)));
  auto full = relay_.read();
  ASSERT_TRUE(full.has_value());
  const auto* full_data = full->as<protos::SendDataToClient>();
  ASSERT_NE(full_data, nullptr);
  EXPECT_EQ(full_data->token, 3u);
  EXPECT_EQ(relay_.codec().decode_message(full_data->data).type, protos::MessageType::ServerIsFull);
  auto drop = relay_.read();
  ASSERT_TRUE(drop.has_value());
  ASSERT_NE(drop->as<protos::ForceDisconnectClient>(), nullptr);
  EXPECT_EQ(drop->as<protos::ForceDisconnectClient>()->token, 3u);
  EXPECT_EQ(recv_within(new_connections_, 100ms).status, async::RecvStatus::Empty);

  // A client leaving frees its place.
  ASSERT_TRUE(relay_.send(disconnected(1)));
  ASSERT_TRUE(relay_.send(connected(3)));
  ClientConnection third = next_connection();
  ASSERT_TRUE(third.outbound.relay.has_value());
  EXPECT_EQ(third.outbound.relay->token, 3u);
}

TEST_F(RelayLinkTest, DuplicateTokenReplacesTheEarlierClient) {
  start(1);
  ASSERT_TRUE(relay_.send(connected(5, "10.0.0.1")));
  ClientConnection earlier = next_connection();
  // At the limit of one, the same token again still gets in: it replaces.
  ASSERT_TRUE(relay_.send(connected(5, "10.0.0.2")));
  ClientConnection later = next_connection();
  EXPECT_EQ(later.address, "10.0.0.2");

  auto closed = recv_within(earlier.inbound);
  ASSERT_TRUE(closed.has_item());
  EXPECT_EQ(closed.item->kind, InboundEvent::Kind::Close);
  EXPECT_EQ(recv_within(earlier.inbound).status, async::RecvStatus::Closed);

  ASSERT_TRUE(relay_.send(data(5, {7, 7})));
  auto delivered = recv_within(later.inbound);
  ASSERT_TRUE(delivered.has_item());
  EXPECT_EQ(delivered.item->data, (Bytes{7, 7}));

  // The earlier connection's player lingers in the game for a while; what the
  // game still sends it must not reach the client that now has the token.
  EXPECT_TRUE(send_to_relay_client(*earlier.outbound.relay, Bytes{1, 2, 3}));
  EXPECT_TRUE(force_disconnect_relay_client(*earlier.outbound.relay));
  const Bytes frame = client_frame(protos::ServerIsFull{});
  EXPECT_FALSE(send_to_relay_client(*later.outbound.relay, frame));
  auto out = relay_.read();
  ASSERT_TRUE(out.has_value());
  ASSERT_NE(out->as<protos::SendDataToClient>(), nullptr);
  EXPECT_EQ(out->as<protos::SendDataToClient>()->data, frame);
}

// A client the relay reported gone gets nothing more from the game: the relay
// may hand its token to the next client that connects.
TEST_F(RelayLinkTest, NothingLeavesForAClientTheRelayReportedGone) {
  start();
  ASSERT_TRUE(relay_.send(connected(8)));
  ClientConnection gone = next_connection();
  ASSERT_TRUE(relay_.send(disconnected(8)));
  auto closed = recv_within(gone.inbound);
  ASSERT_TRUE(closed.has_item());
  EXPECT_EQ(closed.item->kind, InboundEvent::Kind::Close);

  EXPECT_TRUE(send_to_relay_client(*gone.outbound.relay, Bytes{1, 2, 3}));
  EXPECT_TRUE(force_disconnect_relay_client(*gone.outbound.relay));

  // The token comes back for a new client, which receives only its own frames.
  ASSERT_TRUE(relay_.send(connected(8)));
  ClientConnection next = next_connection();
  const Bytes frame = client_frame(protos::ServerIsFull{});
  EXPECT_FALSE(send_to_relay_client(*next.outbound.relay, frame));
  auto out = relay_.read();
  ASSERT_TRUE(out.has_value());
  ASSERT_NE(out->as<protos::SendDataToClient>(), nullptr);
  EXPECT_EQ(out->as<protos::SendDataToClient>()->token, 8u);
  EXPECT_EQ(out->as<protos::SendDataToClient>()->data, frame);
}

// However the link ends, the game learns it the same way: every relayed
// client's inbound channel and the new-connection channel close, and sends
// to relayed clients report failure.
TEST_F(RelayLinkTest, LinkEndsOnCloseAndOnAnOversizedLength) {
  struct Case {
    const char* name;
    Bytes bytes;  // sent after one client joined; empty: the relay closes the link
  };
  const std::vector<Case> cases = {
      {"the relay closes the link", {}},
      {"a length far over the limit", {0xff, 0xff, 0xff, 0xf0, 0x01, 0x02}},
      {"one byte over the limit",
       {static_cast<std::uint8_t>((kMaxRelayFrameBytes + 1) >> 24), static_cast<std::uint8_t>((kMaxRelayFrameBytes + 1) >> 16),
        static_cast<std::uint8_t>((kMaxRelayFrameBytes + 1) >> 8), static_cast<std::uint8_t>(kMaxRelayFrameBytes + 1)}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    relay_.close_link();
    start();
    ASSERT_TRUE(relay_.send(connected(1)));
    ClientConnection client = next_connection();
    if (c.bytes.empty()) {
      relay_.close_link();
    } else {
      ASSERT_TRUE(relay_.send_raw(c.bytes));
      EXPECT_TRUE(relay_.closed_by_server());
    }
    auto end = recv_within(client.inbound);
    EXPECT_EQ(end.status, async::RecvStatus::Closed);
    EXPECT_EQ(recv_within(new_connections_).status, async::RecvStatus::Closed);
    const auto deadline = std::chrono::steady_clock::now() + 3s;
    bool failed = false;
    while (!failed && std::chrono::steady_clock::now() < deadline) {
      failed = send_to_relay_client(*client.outbound.relay, {1, 2});
      if (!failed) std::this_thread::sleep_for(2ms);
    }
    EXPECT_TRUE(failed);
  }
}

TEST(RelayFrameReaderTest, WholeFramesInOrderHoweverTheBytesArrive) {
  Bytes stream;
  const std::vector<Bytes> frames = {{1, 2, 3}, {}, Bytes(300, 9), {4}};
  for (const Bytes& f : frames) append_relay_frame(stream, f);
  struct Case {
    const char* name;
    std::size_t step;  // bytes per feed
  };
  for (const Case& c : {Case{"all at once", stream.size()}, Case{"one byte at a time", 1}, Case{"three bytes", 3},
                        Case{"257 bytes", 257}}) {
    SCOPED_TRACE(c.name);
    RelayFrameReader reader;
    std::vector<Bytes> got;
    for (std::size_t at = 0; at < stream.size(); at += c.step) {
      reader.feed(std::span<const std::uint8_t>(stream.data() + at, std::min(c.step, stream.size() - at)));
      while (auto f = reader.next()) got.push_back(*f);
    }
    EXPECT_EQ(got, frames);
    EXPECT_EQ(reader.buffered(), 0u);
    EXPECT_FALSE(reader.oversized());
  }
}

TEST(RelayFrameReaderTest, LengthOverTheLimitStopsTheReader) {
  RelayFrameReader reader(16);
  Bytes stream;
  append_relay_frame(stream, Bytes(16, 1));  // at the limit: fine
  const Bytes over{0x00, 0x00, 0x00, 0x11};  // 17 bytes claimed, none sent
  stream.insert(stream.end(), over.begin(), over.end());
  append_relay_frame(stream, Bytes{2});
  reader.feed(stream);
  auto first = reader.next();
  ASSERT_TRUE(first.has_value());
  EXPECT_EQ(first->size(), 16u);
  EXPECT_FALSE(reader.next().has_value());
  EXPECT_EQ(reader.oversized(), 17u);
  // Nothing is buffered for the claimed length, and nothing more comes out.
  reader.feed(Bytes(100, 0));
  EXPECT_FALSE(reader.next().has_value());
  EXPECT_EQ(reader.buffered(), 0u);
}

TEST(RelaySocketAddressTest, LiteralAddressesWithAPortOnly) {
  struct Case {
    const char* text;
    std::optional<std::string> ip;
    std::uint16_t port = 0;
  };
  const std::vector<Case> cases = {
      {"127.0.0.1:7000", "127.0.0.1", 7000},
      {"[::1]:65535", "::1", 65535},
      {"::1:80", std::nullopt},  // IPv6 only in brackets
      {"relay.example.org:80", std::nullopt},
      {"127.0.0.1:65536", std::nullopt},
      {"127.0.0.1:", std::nullopt},
      {"127.0.0.1", std::nullopt},
      {"127.0.0.1:80x", std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    const auto parsed = parse_relay_socket_address(c.text);
    ASSERT_EQ(parsed.has_value(), c.ip.has_value());
    if (!parsed) continue;
    EXPECT_EQ(parsed->ip, *c.ip);
    EXPECT_EQ(parsed->port, c.port);
  }
}

}  // namespace relay_link_cases
}  // namespace velmoran::modules::network
