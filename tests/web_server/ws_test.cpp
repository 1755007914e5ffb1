// WebSocket admission and connection task end to end: a Beast client on
// loopback, the game's side played by the test through the channels.
#include <chrono>
#include <thread>
#include <utility>

#include <boost/beast/core/error.hpp>

#include "core/gameworld/log_capture.h"
#include "crypto/packet.h"
#include "modules/network/protos/codec.h"
#include "web_server/guards/used_keys.h"
#include "web_server/web_fixture.h"
#include "web_server/ws.h"
#include "web_server/ws_upgrade.h"
#include "support/ws_game_client.h"

namespace velmoran::web_server {
namespace {

using modules::network::Bytes;
using modules::network::ClientConnection;
using modules::network::InboundEvent;
using modules::network::WsMessage;
using testing::ServerOptions;
using testing::WebServerFixture;
using testing::make_ticket;
using testing::upgrade_request;
using velmoran::testing::RawHttpClient;
using velmoran::testing::eventually;

// A frame with a valid checksum byte.
Bytes frame(std::uint8_t type, Bytes body) {
  Bytes bytes{0, type};
  bytes.insert(bytes.end(), body.begin(), body.end());
  bytes[0] = protos::frame_checksum(std::span<const std::uint8_t>(bytes).subspan(1), testing::kTestFrameMask);
  return bytes;
}

// A game client with the test server's secret and frame mask.
class GameClient : public velmoran::testing::GameClient {
 public:
  GameClient(std::uint16_t port, const std::string& ticket, const std::string& path_prefix = "/ws/",
             const velmoran::testing::UpgradeHeaders& headers = {})
      : velmoran::testing::GameClient(port, ticket, std::string(testing::kTestSecret), testing::test_crypto(),
                                      path_prefix, headers) {}
};

std::optional<ClientConnection> next_connection(WebServerFixture& server) {
  std::optional<ClientConnection> taken;
  eventually([&] {
    auto r = server.connections.try_recv();
    if (r.has_item()) taken = std::move(r.item);
    return taken.has_value();
  });
  return taken;
}

std::optional<InboundEvent> next_input(ClientConnection& connection) {
  std::optional<InboundEvent> taken;
  eventually([&] {
    auto r = connection.inbound.try_recv();
    if (r.has_item()) taken = std::move(r.item);
    return taken.has_value() || r.status == async::RecvStatus::Closed;
  });
  return taken;
}

bool inbound_closed(ClientConnection& connection) {
  return eventually([&] { return connection.inbound.try_recv().status == async::RecvStatus::Closed; });
}

TEST(WsConnectionTest, FramesPingEchoSharedSendCounterAndClientClose) {
  WebServerFixture server;
  const std::string ticket = make_ticket();
  GameClient client(server.port, ticket);
  auto connection = next_connection(server);
  ASSERT_TRUE(connection);
  EXPECT_EQ(connection->address, "127.0.0.1");
  EXPECT_EQ(server.open_connection_count(), 1u);

  // A text message reaches nobody and moves no counter.
  client.send_text("hello");
  const Bytes plain = frame(5, {1, 2, 3});
  client.send_frame(plain);
  auto input = next_input(*connection);
  ASSERT_TRUE(input);
  EXPECT_EQ(input->kind, InboundEvent::Kind::Data);
  EXPECT_EQ(input->data, plain);

  // One-byte and non-Ping frames go to the game only; a Ping comes back first.
  client.send_frame({7});
  EXPECT_EQ(next_input(*connection)->data, Bytes{7});
  const Bytes ping = frame(kPingMessageType, {42, 43});
  client.send_frame(ping);
  EXPECT_EQ(client.read_frame(), ping);
  EXPECT_EQ(next_input(*connection)->data, ping);

  // The game's batch uses the send counter after the echo's.
  const Bytes batch = frame(3, {9, 9, 9});
  EXPECT_FALSE(connection->outbound.websocket.send(WsMessage::binary(batch)).has_value());
  EXPECT_EQ(client.read_frame(), batch);
  EXPECT_EQ(client.scrambler.receive.counter, 2u);
  // An empty binary message counts on both sides: the frame after it still reads.
  EXPECT_FALSE(connection->outbound.websocket.send(WsMessage::binary({})).has_value());
  EXPECT_FALSE(connection->outbound.websocket.send(WsMessage::binary(batch)).has_value());
  EXPECT_EQ(client.read_frame(), Bytes{});
  EXPECT_EQ(client.read_frame(), batch);

  client.close();
  auto end = next_input(*connection);
  ASSERT_TRUE(end);
  EXPECT_EQ(end->kind, InboundEvent::Kind::Close);
  EXPECT_EQ(end->text, "StreamClosed");
  EXPECT_TRUE(inbound_closed(*connection)) << "exactly one report, then the channel ends";
  EXPECT_TRUE(eventually([&] { return server.open_connection_count() == 0u; }));
}

// Messages sent back to back reach the game in the order sent, a Ping
// after its echo, however the reader and the loop interleave.
TEST(WsConnectionTest, BurstsReachTheGameInOrderWithEveryPingEchoed) {
  const Bytes d1 = frame(5, {1});
  const Bytes d2 = frame(6, {2, 2});
  const Bytes p1 = frame(kPingMessageType, {7});
  const Bytes p2 = frame(kPingMessageType, {8, 8});
  struct Case {
    std::string name;
    std::vector<Bytes> sent;
  };
  const std::vector<Case> cases = {
      {"data, ping, data", {d1, p1, d2}},
      {"ping, data", {p1, d1}},
      {"ping, ping, data", {p1, p2, d2}},
      {"data, data, ping", {d1, d2, p2}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    WebServerFixture server;
    GameClient client(server.port, make_ticket());
    auto connection = next_connection(server);
    ASSERT_TRUE(connection);
    for (const Bytes& message : c.sent) client.send_frame(message);
    for (const Bytes& message : c.sent) {
      if (message[1] == kPingMessageType) {
        EXPECT_EQ(client.read_frame(), message);
      }
    }
    for (const Bytes& message : c.sent) {
      auto input = next_input(*connection);
      ASSERT_TRUE(input);
      EXPECT_EQ(input->kind, InboundEvent::Kind::Data);
      EXPECT_EQ(input->data, message);
    }
    client.close();
    auto end = next_input(*connection);
    ASSERT_TRUE(end);
    EXPECT_EQ(end->kind, InboundEvent::Kind::Close);
    EXPECT_TRUE(inbound_closed(*connection));
  }
}

TEST(WsConnectionTest, ServerSideCloseEndsWithStreamClosed) {
  WebServerFixture server;
  GameClient client(server.port, make_ticket());
  auto connection = next_connection(server);
  ASSERT_TRUE(connection);
  connection->outbound.websocket.send(WsMessage::close(1000, "bye"));
  const auto ended = client.read_until_end();
  EXPECT_EQ(ended, GameClient::closed_by_peer());
  EXPECT_EQ(client.close_code(), 1000);
  auto end = next_input(*connection);
  ASSERT_TRUE(end);
  EXPECT_EQ(end->kind, InboundEvent::Kind::Close);
  EXPECT_EQ(end->text, "StreamClosed");
  EXPECT_TRUE(inbound_closed(*connection));
  EXPECT_TRUE(eventually([&] { return server.open_connection_count() == 0u; }));
}

TEST(WsConnectionTest, BrokenSocketReportsConnectionErrorThenDisconnected) {
  WebServerFixture server;
  auto client = std::make_unique<GameClient>(server.port, make_ticket());
  auto connection = next_connection(server);
  ASSERT_TRUE(connection);
  // Gone without a close frame.
  client->drop_connection();
  client.reset();
  auto error = next_input(*connection);
  ASSERT_TRUE(error);
  EXPECT_EQ(error->kind, InboundEvent::Kind::Error);
  EXPECT_TRUE(error->text.starts_with("StreamRecv(")) << error->text;
  auto end = next_input(*connection);
  ASSERT_TRUE(end);
  EXPECT_EQ(end->kind, InboundEvent::Kind::Close);
  EXPECT_EQ(end->text, error->text);
  EXPECT_TRUE(inbound_closed(*connection));
  EXPECT_TRUE(eventually([&] { return server.open_connection_count() == 0u; }));
}

TEST(WsConnectionTest, MessagesOverTheLimitReachTheGameCutAndNothingMoreIsRead) {
  using velmoran::testing::client_frame;
  const auto filler = [](std::size_t size) { return Bytes(size, 0x11); };
  // `count` frames of `opcode` carrying `piece` bytes each, none of them final.
  const auto frames = [&](std::uint8_t opcode, int count, std::size_t piece, bool last_final = false) {
    Bytes wire;
    for (int i = 0; i < count; ++i) {
      const auto one = client_frame(i == 0 ? opcode : 0, last_final && i == count - 1, filler(piece));
      wire.insert(wire.end(), one.begin(), one.end());
    }
    return wire;
  };
  struct Case {
    std::string name;
    Bytes wire;
  };
  const std::vector<Case> cases = {
      {"9 KiB in one frame", client_frame(2, true, filler(9 * 1024))},
      {"9 KiB in nine frames", frames(2, 9, 1024, true)},
      {"9 KiB of a frame announcing 8 MiB", client_frame(2, true, filler(9 * 1024), 8u << 20)},
      {"9 KiB of a frame announcing 2^63 bytes", client_frame(2, true, filler(9 * 1024), 1ull << 63)},
      {"9 KiB of text in one frame", client_frame(1, true, filler(9 * 1024))},
      {"a text message streamed in 1 KiB frames without end", frames(1, 40, 1024)},
      {"a text frame announcing 8 MiB", client_frame(1, false, filler(9 * 1024), 8u << 20)},
      {"65 empty frames", frames(2, 65, 0)},
      {"65 empty text frames", frames(1, 65, 0)},
      {"65 one-byte frames", frames(2, 65, 1)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    WebServerFixture server;
    GameClient client(server.port, make_ticket());
    auto connection = next_connection(server);
    ASSERT_TRUE(connection);
    // Up to the limits a message arrives whole, in one frame or in 64; a
    // text message within them is read through and dropped.
    const Bytes largest = frame(5, Bytes(kWebSocketMessageMaxBytes - 2, 0x22));
    client.send_frame(largest);
    EXPECT_EQ(next_input(*connection)->data, largest);
    const Bytes small = frame(5, Bytes(126, 0x33));
    const Bytes scrambled = client.scrambler.outgoing(small);
    Bytes in_64_frames;
    for (std::size_t i = 0; i < kWebSocketMessageMaxFrames; ++i) {
      const auto one = client_frame(i == 0 ? 2 : 0, i + 1 == kWebSocketMessageMaxFrames,
                                    Bytes(scrambled.begin() + 2 * i, scrambled.begin() + 2 * i + 2));
      in_64_frames.insert(in_64_frames.end(), one.begin(), one.end());
    }
    ASSERT_EQ(scrambled.size(), 2 * kWebSocketMessageMaxFrames);
    ASSERT_TRUE(client.send_wire(in_64_frames));
    EXPECT_EQ(next_input(*connection)->data, small);
    client.send_text(std::string(kWebSocketMessageMaxBytes, 't'));
    // Over it, the game gets the message cut one byte past the limit, which
    // it refuses for its size, and nothing of the client after it.
    ASSERT_TRUE(client.send_wire(c.wire));
    client.send_wire(client_frame(2, true, filler(10)));
    auto cut = next_input(*connection);
    ASSERT_TRUE(cut);
    EXPECT_EQ(cut->kind, InboundEvent::Kind::Data);
    EXPECT_EQ(cut->data.size(), kWebSocketMessageMaxBytes + 1);
    // The game's kick, then its close: the socket closes without a handshake.
    const Bytes kick = frame(3, {1});
    connection->outbound.websocket.send(WsMessage::binary(kick));
    connection->outbound.websocket.send(WsMessage::close(1000, "kicked"));
    EXPECT_EQ(client.read_frame(), kick);
    EXPECT_NE(client.read_until_end(), std::error_code(boost::system::error_code(boost::asio::error::timed_out)));
    // Next comes the end: the frame sent after the cut one was never read.
    auto end = next_input(*connection);
    ASSERT_TRUE(end);
    EXPECT_EQ(end->kind, InboundEvent::Kind::Close);
    EXPECT_EQ(end->text, "StreamClosed");
    EXPECT_TRUE(eventually([&] { return server.open_connection_count() == 0u; }));
  }
}

TEST(WsConnectionTest, GameDroppingItsChannelsEndsTheConnectionSilently) {
  WebServerFixture server;
  {
    // Every outbound sender dropped: the task ends at its next turn.
    GameClient client(server.port, make_ticket());
    auto connection = next_connection(server);
    ASSERT_TRUE(connection);
    connection->outbound.websocket.reset();
    EXPECT_NE(client.read_until_end(), std::error_code{});
    EXPECT_TRUE(inbound_closed(*connection));
    EXPECT_TRUE(eventually([&] { return server.open_connection_count() == 0u; }));
  }
  {
    // The inbound receiver dropped: the next frame fails to go through.
    GameClient client(server.port, make_ticket());
    auto connection = next_connection(server);
    ASSERT_TRUE(connection);
    connection->inbound.reset();
    client.send_frame(frame(5, {1}));
    EXPECT_NE(client.read_until_end(), std::error_code{});
    EXPECT_TRUE(eventually([&] { return server.open_connection_count() == 0u; }));
  }
  {
    // The inbound receiver dropped, then a Ping: echoed, then the end.
    GameClient client(server.port, make_ticket());
    auto connection = next_connection(server);
    ASSERT_TRUE(connection);
    connection->inbound.reset();
    const Bytes ping = frame(kPingMessageType, {1});
    client.send_frame(ping);
    EXPECT_EQ(client.read_frame(), ping);
    EXPECT_NE(client.read_until_end(), std::error_code{});
    EXPECT_TRUE(eventually([&] { return server.open_connection_count() == 0u; }));
  }
  {
    // The new-connection channel gone: the socket closes at once.
    server.connections.reset();
    GameClient client(server.port, make_ticket());
    EXPECT_NE(client.read_until_end(), std::error_code{});
    EXPECT_TRUE(eventually([&] { return server.open_connection_count() == 0u; }));
  }
}

struct Refusal {
  unsigned status;
  std::string body;
};

Refusal try_upgrade(std::uint16_t port, const std::string& target, const std::string& extra = "") {
  RawHttpClient client(port);
  auto answer = client.request(upgrade_request(target, extra));
  return {answer.result_int(), answer.body()};
}

TEST(WsAdmissionTest, TicketsAreCheckedAndServeOnceHoweverTheirPathIsWritten) {
  WebServerFixture server;
  velmoran::testing::LogCapture capture;
  const std::string ticket = make_ticket();
  {
    GameClient first(server.port, ticket);
    ASSERT_TRUE(next_connection(server));
    // The same ticket with its numbers written otherwise, or with a part the
    // check ignores, is still the ticket that was used.
    for (const std::string& target : {"/ws/" + ticket, "/ws/" + ticket + "/", "/ws//" + ticket, "/ws/+" + ticket,
                                      "/ws/00" + ticket, "/ws/" + ticket + "-again"}) {
      const auto refusal = try_upgrade(server.port, target);
      EXPECT_EQ(refusal.status, 403u) << target;
      EXPECT_EQ(refusal.body, "Banned");
    }
  }
  for (const std::string& target : {std::string("/ws/"), std::string("/ws///"), std::string("/ws/1-2-abcd")}) {
    const auto refusal = try_upgrade(server.port, target);
    EXPECT_EQ(refusal.status, 403u) << target;
    EXPECT_EQ(refusal.body, "Banned");
  }
  // The archive purpose may still claim the ticket once.
  EXPECT_TRUE(claim_ticket_once(std::string(kArchiveTicketPrefix) + ticket,
                                std::chrono::system_clock::now() + std::chrono::hours(1)));
  const std::string text = capture.text();
  EXPECT_NE(text.find("info|velmoran::web_server::router|New connection: addr=127.0.0.1, real=Ok(127.0.0.1)"),
            std::string::npos)
      << text;
  EXPECT_NE(text.find("info|velmoran::web_server::router|Wrong ticket: addr=127.0.0.1, real_ip=Ok(127.0.0.1)"),
            std::string::npos);
  EXPECT_EQ(text.find(ticket), std::string::npos) << "the ticket is never logged";
}

TEST(WsAdmissionTest, RequestsThatAreNoUpgradeGetTheWebSocketLayersRejection) {
  WebServerFixture server;
  velmoran::testing::LogCapture capture;
  const std::string ticket = make_ticket();
  {
    RawHttpClient client(server.port);
    auto answer = client.request(velmoran::testing::get_request("GET", "/ws/" + ticket));
    EXPECT_EQ(answer.result_int(), 400);
  }
  // Upgrades the WebSocket handshake itself would refuse: no Host, or a key
  // that is empty or longer than a key can be.
  const std::string upgrade_headers = "Connection: Upgrade\r\nUpgrade: websocket\r\nSec-WebSocket-Version: 13\r\n";
  for (const std::string& request :
       {"GET /ws/" + ticket + " HTTP/1.1\r\n" + upgrade_headers + "Sec-WebSocket-Key: dGhlIHNhbXBsZSBub25jZQ==\r\n\r\n",
        "GET /ws/" + ticket + " HTTP/1.1\r\nHost: localhost\r\n" + upgrade_headers + "Sec-WebSocket-Key:\r\n\r\n",
        "GET /ws/" + ticket + " HTTP/1.1\r\nHost: localhost\r\n" + upgrade_headers + "Sec-WebSocket-Key: " +
            std::string(25, 'A') + "\r\n\r\n"}) {
    RawHttpClient client(server.port);
    auto answer = client.request(request);
    EXPECT_EQ(answer.result_int(), 400) << request;
  }
  EXPECT_EQ(capture.text().find("New connection"), std::string::npos);
  // None of them used the ticket up.
  GameClient client(server.port, ticket);
  EXPECT_TRUE(next_connection(server));
}

TEST(WsAdmissionTest, BannedAddressesAreRefused) {
  WebServerFixture server;
  server.admission_bans.banned.insert("127.0.0.1");
  velmoran::testing::LogCapture capture;
  const auto refusal = try_upgrade(server.port, "/ws/" + make_ticket());
  EXPECT_EQ(refusal.status, 403u);
  EXPECT_EQ(refusal.body, "Banned");
  EXPECT_NE(capture.text().find("Banned address xff: addr=127.0.0.1, real_ip=Ok(127.0.0.1)"), std::string::npos);
  EXPECT_EQ(server.open_connection_count(), 0u);
}

// A ban service slower than the wait counts as no answer: the client is let
// in, and the answer, once it comes, is cached for the next admission.
TEST(WsAdmissionTest, ASlowBanServiceDoesNotHoldAdmissions) {
  WebServerFixture server;
  server.admission_bans.banned.insert("127.0.0.1");
  server.admission_bans.delay = kBanLookupWait + std::chrono::milliseconds(1500);
  {
    GameClient admitted(server.port, make_ticket());
    EXPECT_TRUE(next_connection(server).has_value());
  }
  ASSERT_TRUE(eventually([&] { return server.admission_bans.answered == 1; }));
  const auto refusal = try_upgrade(server.port, "/ws/" + make_ticket());
  EXPECT_EQ(refusal.status, 403u);
  EXPECT_EQ(refusal.body, "Banned");
  EXPECT_EQ(server.admission_bans.queries, 1);
}

TEST(WsAdmissionTest, AddressFilterRefusalsAnswerWithTheirTexts) {
  struct Case {
    std::string name;
    IpFilterConfig filter;
    std::string kind;
    std::string body;
  };
  std::vector<Case> cases(3);
  cases[0].filter.recent_connections_per_addr_limit = 0;
  cases[0].kind = "RecentConnectionsBanned";
  cases[0].body = "[BANNED] Too many recent connection from same address";
  cases[1].filter.active_connections_per_addr_limit = 0;
  cases[1].kind = "ActiveConnectionsPerAddrLimit";
  cases[1].body = "Too many active connections from same address";
  cases[2].filter.reverse_proxies_ensure.push_back(*parse_ip_network("127.0.0.0/8"));
  cases[2].kind = "NoForwardedAddr";
  cases[2].body = "Connection comes from reverse proxy, but ";
  for (const auto& c : cases) {
    ServerOptions options;
    options.filter = c.filter;
    WebServerFixture server(options);
    velmoran::testing::LogCapture capture;
    const auto refusal = try_upgrade(server.port, "/ws/" + make_ticket());
    EXPECT_EQ(refusal.status, 403u) << c.kind;
    EXPECT_EQ(refusal.body, c.body);
    EXPECT_NE(capture.text().find("error|velmoran::web_server::router|Can't handle filter lock: " + c.kind +
                                  " for addr: 127.0.0.1/Ok(127.0.0.1)"),
              std::string::npos)
        << capture.text();
    EXPECT_EQ(server.open_connection_count(), 0u);
  }
}

TEST(WsAdmissionTest, TrustedProxyForwardsTheClientAddress) {
  ServerOptions options;
  options.filter.reverse_proxies_allow.push_back(*parse_ip_network("127.0.0.0/8"));
  WebServerFixture server(options);
  velmoran::testing::LogCapture capture;
  GameClient client(server.port, make_ticket(), "/ws/", {{"v3lm0rn-x-forwarded-for", "unknown, 203.0.113.7"}});
  auto connection = next_connection(server);
  ASSERT_TRUE(connection);
  EXPECT_EQ(connection->address, "203.0.113.7");
  EXPECT_NE(capture.text().find("New connection: addr=127.0.0.1, real=Ok(203.0.113.7)"), std::string::npos);
  client.close();
}

TEST(WsAdmissionTest, CapacityIsLimitedAndFreedWhenAConnectionEnds) {
  {
    ServerOptions options;
    options.connections_limit = 0;
    WebServerFixture server(options);
    const auto refusal = try_upgrade(server.port, "/ws/" + make_ticket());
    EXPECT_EQ(refusal.status, 503u);
    EXPECT_EQ(refusal.body, "Out of capacity");
  }
  {
    // A configured limit above 25 admits 25 at once.
    ServerOptions options;
    options.connections_limit = 100;
    WebServerFixture server(options);
    IpFilterConfig wide;
    wide.active_connections_per_addr_limit = 1000;
    auto filter = modules::network::create_ip_filter(wide);
    std::vector<ConnectionSlot> slots;
    for (int i = 0; i < 30; ++i) {
      auto guard = modules::network::check_ip_filter(filter, IpAddress::v4(10, 0, 0, 2), std::nullopt);
      if (auto slot = take_connection_slot(server.state, std::move(*guard))) slots.push_back(std::move(*slot));
    }
    EXPECT_EQ(slots.size(), 25u);
  }
  ServerOptions options;
  options.connections_limit = 1;
  WebServerFixture server(options);
  velmoran::testing::LogCapture capture;
  auto first = std::make_unique<GameClient>(server.port, make_ticket());
  auto connection = next_connection(server);
  ASSERT_TRUE(connection);
  const auto full = try_upgrade(server.port, "/ws/" + make_ticket());
  EXPECT_EQ(full.status, 503u);
  EXPECT_EQ(full.body, "Out of capacity");
  EXPECT_NE(capture.text().find("error|velmoran::web_server::router|Can't handle ws_lock for addr: 127.0.0.1 / 127.0.0.1"),
            std::string::npos);
  EXPECT_EQ(server.open_connection_count(), 1u);

  first->close();
  first.reset();
  EXPECT_TRUE(eventually([&] { return server.open_connection_count() == 0u; }));
  GameClient second(server.port, make_ticket());
  auto held = next_connection(server);
  EXPECT_TRUE(held);
  EXPECT_EQ(server.open_connection_count(), 1u);
}

TEST(ConnectionSlotTest, ConcurrentAdmissionsNeverPassTheLimit) {
  WebServerFixture server;
  // 25 slots taken from many threads at once: exactly the limit is granted.
  std::vector<std::thread> threads;
  std::mutex mutex;
  std::vector<std::optional<ConnectionSlot>> slots;
  IpFilterConfig wide;
  wide.active_connections_per_addr_limit = 1000;
  wide.recent_connections_per_addr_limit = 1000;
  auto filter = modules::network::create_ip_filter(wide);
  for (int t = 0; t < 8; ++t) {
    threads.emplace_back([&] {
      for (int i = 0; i < 10; ++i) {
        auto guard = modules::network::check_ip_filter(filter, IpAddress::v4(10, 0, 0, 1), std::nullopt);
        auto slot = take_connection_slot(server.state, std::move(*guard));
        std::lock_guard lock(mutex);
        if (slot) slots.push_back(std::move(slot));
      }
    });
  }
  for (auto& t : threads) t.join();
  EXPECT_EQ(slots.size(), 25u);
  EXPECT_EQ(server.open_connection_count(), 25u);
  EXPECT_EQ(modules::network::ip_filter_entry(*filter, IpAddress::v4(10, 0, 0, 1))->active, 25u)
      << "refused attempts gave their units back";
  slots.clear();
  EXPECT_EQ(server.open_connection_count(), 0u);
  EXPECT_EQ(modules::network::ip_filter_entry(*filter, IpAddress::v4(10, 0, 0, 1))->active, 0u);
}

TEST(WsAdmissionTest, TicketTextDropsLeadingAndTrailingSlashes) {
  EXPECT_EQ(ticket_text_of("/abc/"), "abc");
  EXPECT_EQ(ticket_text_of("//abc"), "abc");
  EXPECT_EQ(ticket_text_of("a/b"), "a/b");
  EXPECT_EQ(ticket_text_of("///"), "");
}

// A peer that stops reading is cut once one send has waited the send limit
// (30 s), not before, also when the send began between two rounds of the
// connection's send watch (here 12 s after the connection opened).
TEST(WsConnectionTest, TheGameGetsTheClientsMessagesWhileASendWaits) {
  WebServerFixture server;
  GameClient client(server.port, make_ticket());
  auto connection = next_connection(server);
  ASSERT_TRUE(connection);
  // Far more than the loopback buffers hold: the client reads nothing, so
  // the connection's send waits.
  for (int i = 0; i < 96; ++i) {
    ASSERT_FALSE(connection->outbound.websocket.send(WsMessage::binary(Bytes(1 << 20, 7))).has_value());
  }
  const Bytes input = frame(5, {3});
  client.send_frame(input);
  auto taken = next_input(*connection);
  ASSERT_TRUE(taken);
  EXPECT_EQ(taken->kind, InboundEvent::Kind::Data);
  EXPECT_EQ(taken->data, input);
}

// The keep-alive: a client that sends or answers stays; one that never
// answers is pinged after half the idle time and cut after the other half,
// the timeout ending its read; from the game's close on, the closing
// handshake's own limit applies instead.
TEST(WsConnectionTest, SilentClientsArePingedThenCutAndAnsweringOnesStay) {
  constexpr std::chrono::milliseconds kIdle{1000};
  ServerOptions options;
  options.websocket_idle_time = kIdle;
  WebServerFixture server(options);
  const auto still_open = [](GameClient& client, ClientConnection& connection) {
    EXPECT_EQ(connection.inbound.try_recv().status, async::RecvStatus::Empty) << "nothing to report";
    const Bytes there = frame(5, {1});
    client.send_frame(there);
    auto input = next_input(connection);
    ASSERT_TRUE(input);
    EXPECT_EQ(input->data, there);
    const Bytes back = frame(3, {2});
    EXPECT_FALSE(connection.outbound.websocket.send(WsMessage::binary(back)).has_value());
    EXPECT_EQ(client.read_frame(), back);
  };
  {
    SCOPED_TRACE("reading, the client answers each ping");
    GameClient client(server.port, make_ticket());
    auto connection = next_connection(server);
    ASSERT_TRUE(connection);
    // The client's read waits through a few pings for the game's frame.
    const Bytes late = frame(3, {9});
    std::thread game([&] {
      std::this_thread::sleep_for(kIdle * 5 / 2);
      connection->outbound.websocket.send(WsMessage::binary(late));
    });
    EXPECT_EQ(client.try_read_frame(kIdle * 5), late);
    game.join();
    still_open(client, *connection);
  }
  {
    SCOPED_TRACE("reading nothing, the client sends a message every tenth of the idle time");
    GameClient client(server.port, make_ticket());
    auto connection = next_connection(server);
    ASSERT_TRUE(connection);
    for (int i = 0; i < 25; ++i) {
      const Bytes message = frame(5, {static_cast<std::uint8_t>(i)});
      client.send_frame(message);
      auto input = next_input(*connection);
      ASSERT_TRUE(input);
      EXPECT_EQ(input->data, message);
      std::this_thread::sleep_for(kIdle / 10);
    }
    still_open(client, *connection);
  }
  {
    SCOPED_TRACE("reading nothing, the client never answers");
    const auto from = std::chrono::steady_clock::now();
    GameClient client(server.port, make_ticket());
    auto connection = next_connection(server);
    ASSERT_TRUE(connection);
    auto error = next_input(*connection);
    const auto waited = std::chrono::steady_clock::now() - from;
    ASSERT_TRUE(error);
    const boost::system::error_code timeout = boost::beast::error::timeout;
    const std::string text = "StreamRecv(" + std::string(timeout.category().name()) + ":" +
                             std::to_string(timeout.value()) + " \"" + timeout.message() + "\")";
    EXPECT_EQ(error->kind, InboundEvent::Kind::Error);
    EXPECT_EQ(error->text, text);
    EXPECT_GE(waited, kIdle) << "cut before the idle time";
    auto end = next_input(*connection);
    ASSERT_TRUE(end);
    EXPECT_EQ(end->kind, InboundEvent::Kind::Close);
    EXPECT_EQ(end->text, text);
    EXPECT_TRUE(inbound_closed(*connection));
    EXPECT_TRUE(eventually([&] { return server.open_connection_count() == 0u; }));
  }
  {
    SCOPED_TRACE("pinged, then closed by the game, the client answers the close late");
    GameClient client(server.port, make_ticket());
    auto connection = next_connection(server);
    ASSERT_TRUE(connection);
    std::this_thread::sleep_for(kIdle * 3 / 4);
    EXPECT_FALSE(connection->outbound.websocket.send(WsMessage::close(1000, "bye")).has_value());
    std::this_thread::sleep_for(kIdle);
    EXPECT_EQ(client.read_until_end(), GameClient::closed_by_peer());
    auto end = next_input(*connection);
    ASSERT_TRUE(end);
    EXPECT_EQ(end->kind, InboundEvent::Kind::Close);
    EXPECT_EQ(end->text, "StreamClosed");
    EXPECT_TRUE(inbound_closed(*connection));
  }
}

TEST(WsConnectionTest, APeerThatReadsNothingIsCutWhenOneSendHasWaitedTheLimit) {
  WebServerFixture server;
  GameClient client(server.port, make_ticket());
  auto connection = next_connection(server);
  ASSERT_TRUE(connection);
  std::this_thread::sleep_for(std::chrono::seconds(12));
  // Far more than the loopback buffers hold: the client never reads.
  const auto stalled_from = std::chrono::steady_clock::now();
  for (int i = 0; i < 96; ++i) {
    ASSERT_FALSE(connection->outbound.websocket.send(WsMessage::binary(Bytes(1 << 20, 7))).has_value());
  }
  std::optional<InboundEvent> end;
  while (!end && std::chrono::steady_clock::now() - stalled_from < std::chrono::seconds(45)) {
    auto r = connection->inbound.try_recv();
    if (r.has_item()) end = std::move(r.item);
    if (!end) std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  const auto waited = std::chrono::steady_clock::now() - stalled_from;
  ASSERT_TRUE(end) << "not cut within 45 s";
  EXPECT_EQ(end->kind, InboundEvent::Kind::Error) << end->text;
  EXPECT_GE(waited, std::chrono::seconds(30)) << "cut before the limit";
  EXPECT_LT(waited, std::chrono::seconds(33)) << "cut late: " << std::chrono::duration<double>(waited).count();
}

}  // namespace
}  // namespace velmoran::web_server
