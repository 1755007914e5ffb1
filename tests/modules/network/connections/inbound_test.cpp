// Inbound frames, kicks, delayed disconnects and the final quit.
#include <gtest/gtest.h>

#include <string>

#include "modules/character/components.h"
#include "support/memory_log_capture.h"
#include "modules/network/connections/connections_fixture.h"
#include "modules/network/protos/auth.msg.h"

namespace velmoran::modules::network::testing {
namespace inbound_cases {

using velmoran::testing::MemoryLogCapture;

// An EnvInfoMessage frame of exactly `size` bytes (>= 5 and < 16386).
Bytes frame_of_size(const protos::FrameCodec& codec, std::size_t size) {
  protos::EnvInfoMessage message;
  message.msg.assign(size - 5, 0x41);  // checksum, type, tag, two length bytes
  Bytes frame = codec.encode_frame(message);
  EXPECT_EQ(frame.size(), size);
  return frame;
}

// A frame whose checksum does not match.
Bytes undecodable(const protos::FrameCodec& codec) {
  Bytes frame = codec.encode_frame(protos::Ping{});
  frame[0] ^= 0xff;
  return frame;
}

std::vector<std::string> kicks_of(ConnectionsFixture& f, ecs::ReaderId reader) {
  std::vector<std::string> out;
  for (const KickEvent& k : f.world.fetch<ecs::EventChannel<KickEvent>>().read(reader)) out.push_back(*k.reason);
  return out;
}

std::vector<std::string> kicked_reasons(ConnectionsFixture& f, const std::vector<WsMessage>& sent) {
  std::vector<std::string> out;
  for (const WsMessage& m : sent) {
    if (m.kind != WsMessage::Kind::Binary) continue;
    auto decoded = f.decode(m);
    if (const auto* kicked = decoded.as<protos::ServerKicked>()) out.push_back(kicked->reason);
  }
  return out;
}

bool got_close(const std::vector<WsMessage>& sent) {
  return std::any_of(sent.begin(), sent.end(), [](const WsMessage& m) { return m.kind == WsMessage::Kind::Close; });
}

TEST(NetworkConnectionsInbound, FramesAreCheckedBySizeAndDecoding) {
  struct Case {
    const char* what;
    std::size_t size;  // 0: an undecodable frame
    std::size_t received;
    std::vector<std::string> kicks;
  };
  const Case cases[] = {
      {"4096 bytes are decoded", 4096, 1, {}},
      {"4097 bytes are refused", 4097, 0, {"Message size exceeded"}},
      {"a frame with a bad checksum", 0, 0, {"Can not decode message"}},
  };
  for (const Case& c : cases) {
    ConnectionsFixture f;
    f.set_up();
    auto [e, client] = f.admitted();
    const ecs::ReaderId reader = f.world.fetch_mut<ecs::EventChannel<KickEvent>>().register_reader();
    client.send_frame(c.size == 0 ? undecodable(f.codec) : frame_of_size(f.codec, c.size));
    f.system.run(f.world);  // no maintenance: `received` is looked at before the next pass
    EXPECT_EQ(f.network(e).received.size(), c.received) << c.what;
    EXPECT_EQ(kicks_of(f, reader), c.kicks) << c.what;
  }
}

TEST(NetworkConnectionsInbound, MessagesLastOneTickAndCountIntoTheCharts) {
  ConnectionsFixture f;
  auto players = charter::charter_new(std::chrono::seconds(30), 4);
  auto counts = charter::charter_new(std::chrono::seconds(30), 4);
  f.world.insert_resource(core::gameworld::NetworkPlayerChart{players});
  f.world.insert_resource(core::gameworld::NetworkCountsChart{counts});
  f.set_up();
  auto [e, client] = f.admitted();
  client.send_frame(f.codec.encode_frame(protos::Ping{}));
  client.send_frame(f.codec.encode_frame(protos::Ping{}));
  f.tick();
  ASSERT_EQ(f.network(e).received.size(), 2u);
  EXPECT_NE(f.network(e).received[0].as<protos::Ping>(), nullptr);
  f.tick();
  EXPECT_TRUE(f.network(e).received.empty());
  const auto ping_frame = static_cast<std::int64_t>(f.codec.encode_frame(protos::Ping{}).size());
  {
    std::lock_guard lock(players->mutex);
    EXPECT_EQ(players->chart.current["Some(\"10.0.0.7\")"], 2 * ping_frame);
  }
  std::lock_guard lock(counts->mutex);
  EXPECT_EQ(counts->chart.current["Ping"], 2);
}

TEST(NetworkConnectionsInbound, FloodIsCutAtTheFirstRefusedFrameAndTheRestWaits) {
  ConnectionsFixture f;
  f.set_up();
  auto [e, client] = f.admitted();
  const ecs::ReaderId reader = f.world.fetch_mut<ecs::EventChannel<KickEvent>>().register_reader();
  const Bytes ping = f.codec.encode_frame(protos::Ping{});
  constexpr std::size_t kSent = 2000;
  for (std::size_t i = 0; i < kSent; ++i) client.send_frame(ping);
  f.system.run(f.world);
  const std::size_t taken = f.network(e).received.size();
  EXPECT_GE(taken, 400u);
  EXPECT_LT(taken + 1, kSent);
  EXPECT_EQ(kicks_of(f, reader), std::vector<std::string>{"Message count exceeded"});
  // The frames after the refused one are still in the client's channel.
  auto next = f.network(e).connection->inbound.try_recv();
  EXPECT_TRUE(next.has_item());
}

TEST(MessageLimiter, AdmitsFourHundredAtOnceThenOnePerInterval) {
  MessageLimiter limiter;
  const auto t0 = MessageLimiter::Clock::time_point{} + std::chrono::hours(1);
  for (int i = 0; i < 400; ++i) ASSERT_TRUE(limiter.admit(t0)) << i;
  EXPECT_FALSE(limiter.admit(t0));
  EXPECT_FALSE(limiter.admit(t0 - std::chrono::seconds(1)));  // a clock that went back drains nothing
  EXPECT_TRUE(limiter.admit(t0 + std::chrono::microseconds(2500)));
  EXPECT_FALSE(limiter.admit(t0 + std::chrono::microseconds(2500)));
}

TEST(NetworkConnectionsKicks, ThreeBadFramesGiveOneKickWithTheFirstReasonAndQuit) {
  ConnectionsFixture f;
  f.set_up();
  auto [e, client] = f.admitted();
  client.send_frame(frame_of_size(f.codec, 4097));
  client.send_frame(undecodable(f.codec));
  client.send_frame(frame_of_size(f.codec, 5000));
  f.tick();  // the inbound pass writes three kicks
  EXPECT_TRUE(f.world.is_alive(e));
  f.tick();  // carried out: one ServerKicked, a close, and the quit in the same run
  const auto sent = client.take_sent();
  EXPECT_EQ(kicked_reasons(f, sent), std::vector<std::string>{"Message size exceeded"});
  EXPECT_TRUE(got_close(sent));
  EXPECT_FALSE(f.world.is_alive(e));
  EXPECT_TRUE(f.world.fetch<DelayedDisconnects>().entries.empty());
}

// What a client was sent, in order: each binary message's type (a batch as
// "PackedMessage[...]" with its members), "Close" for the close.
std::vector<std::string> sent_sequence(ConnectionsFixture& f, const std::vector<WsMessage>& sent) {
  std::vector<std::string> out;
  for (const WsMessage& m : sent) {
    if (m.kind == WsMessage::Kind::Close) {
      out.push_back("Close");
      continue;
    }
    const auto decoded = f.decode(m);
    std::string text(protos::message_type_name(decoded.type));
    if (const auto* packed = decoded.as<protos::PackedMessage>()) {
      std::size_t at = 0;
      text += "[";
      for (std::uint32_t size : packed->sizes) {
        const Bytes part(packed->message.begin() + at, packed->message.begin() + at + size);
        text += (at == 0 ? "" : " ") + std::string(protos::message_type_name(f.codec.decode_message(part).type));
        at += size;
      }
      text += "]";
    }
    out.push_back(text);
  }
  return out;
}

// Messages and shared frames queued after the tick's send pass (a logout's
// confirmation, a minimap) still reach a kicked client, in their order, ahead
// of the kick.
TEST(NetworkConnectionsKicks, AKickedClientGetsWhatWasQueuedForItThenTheKickThenTheClose) {
  ConnectionsFixture f;
  f.world.insert_resource(SharedFrames{});
  f.set_up();
  auto [e, client] = f.admitted();
  auto [other, other_client] = f.admitted("10.0.0.8");
  protos::CoinsUpdated coins;
  coins.coins = 0;
  queue_message(f.network(e), coins);
  Bytes& shared = f.world.fetch_mut<SharedFrames>().bytes;
  const auto size = static_cast<std::uint32_t>(f.codec.append_frame(shared, protos::ReplicateMinimap{}));
  queue_shared_frame(f.network(e), 0, size);
  queue_message(f.network(e), protos::LoggedOut{});
  queue_message(f.network(other), protos::LoggedOut{});
  f.kick(kick(e, "Logged out."));
  f.tick();
  EXPECT_EQ(sent_sequence(f, client.take_sent()),
            (std::vector<std::string>{"PackedMessage[CoinsUpdated ReplicateMinimap LoggedOut]", "ServerKicked",
                                      "Close"}));
  EXPECT_TRUE(other_client.take_sent().empty()) << "the other client's queue waits for the send pass";
  EXPECT_EQ(f.network(other).outgoing.size(), 1u);
}

TEST(NetworkConnectionsKicks, KickEventsFindTheirClient) {
  struct Case {
    const char* what;
    bool by_entity;
    bool by_id;
    std::optional<std::string> reason;
    std::vector<std::string> sent_reasons;
  };
  const Case cases[] = {
      {"by entity with a reason", true, false, "By Administrator", {"By Administrator"}},
      {"without a reason", true, false, std::nullopt, {"unknown"}},
      {"by id", false, true, "ERR_AC_1", {"ERR_AC_1"}},
      {"neither entity nor id", false, false, "x", {}},
  };
  for (const Case& c : cases) {
    ConnectionsFixture f;
    f.set_up();
    auto [e, client] = f.admitted();
    const std::uint64_t id = f.world.get<id::IdComponent>(e)->id;
    id::register_in_entity_table(f.world.fetch_mut<id::EntityTable>(), id, e);
    KickEvent kick;
    if (c.by_entity) kick.entity = e;
    if (c.by_id) kick.id = id;
    kick.reason = c.reason;
    f.kick(kick);
    f.tick();
    EXPECT_EQ(kicked_reasons(f, client.take_sent()), c.sent_reasons) << c.what;
    EXPECT_EQ(f.world.is_alive(e), c.sent_reasons.empty()) << c.what;
  }
}

TEST(NetworkConnectionsKicks, KickOfAClosingPlayerEndsItsCountdownAndForbidsRestore) {
  ConnectionsFixture f;
  f.set_up();
  auto [e, client] = f.admitted();
  f.make_player(e, "Ann", true);
  client.send(InboundEvent::close("bye"));
  f.tick();
  ASSERT_TRUE(f.world.is_alive(e));
  MemoryLogCapture log;
  f.kick(kick(e, "By Administrator"));
  f.tick();
  EXPECT_TRUE(log.contains("[USER][KICK][DELAYED_DISCONNECTION][DUPE] User with nickname Ann finally quitted."));
  EXPECT_TRUE(kicked_reasons(f, client.take_sent()).empty());  // a closing client gets no ServerKicked
  EXPECT_FALSE(f.world.is_alive(e));
}

TEST(NetworkConnectionsQuit, CloseSchedulesTheQuitByKind) {
  ConnectionsFixture f;
  f.set_up();
  f.info->player_count = 1;
  auto [spectator, spectator_client] = f.admitted();
  auto [player, player_client] = f.admitted();
  f.make_player(player, "Bob", true);
  character::InputComponent moving;
  moving.move = {1.0f, 0.0f};
  moving.primary_action = true;
  f.world.insert(player, moving);
  ASSERT_EQ(f.info->client_count.load(), 2u);

  MemoryLogCapture log;
  const ecs::ReaderId quits = f.world.fetch_mut<ecs::EventChannel<DisconnectedEvent>>().register_reader();
  spectator_client.send(InboundEvent::close(""));
  player_client.send(InboundEvent::close("bye"));
  f.tick();
  EXPECT_FALSE(f.world.is_alive(spectator)) << "a spectator quits in the tick of its close";
  EXPECT_TRUE(f.world.is_alive(player));
  EXPECT_TRUE(log.contains("[USER][DISCONNECT][DELAY:20] User with nickname Bob disconnected with reason: bye."));
  EXPECT_EQ(f.info->client_count.load(), 1u);
  const auto* input = f.world.get<character::InputComponent>(player);
  EXPECT_EQ(input->move.x, 0.0f) << "the waiting player stops";
  EXPECT_FALSE(input->primary_action);

  for (int i = 0; i < 5; ++i) f.tick(10.0);  // 50.05 s gone
  EXPECT_TRUE(f.world.is_alive(player));
  f.tick(10.0);
  EXPECT_FALSE(f.world.is_alive(player)) << "a player with a session quits 60 s after its close";
  EXPECT_TRUE(log.contains("[USER][DISCONNECT][QUIT] User with nickname Bob finally quitted (none)."));
  EXPECT_EQ(f.info->client_count.load(), 0u);
  EXPECT_EQ(f.info->player_count.load(), 0u);
  const auto events = f.world.fetch<ecs::EventChannel<DisconnectedEvent>>().read(quits);
  ASSERT_EQ(events.size(), 2u);
  EXPECT_EQ(events[0].entity, spectator);
  EXPECT_EQ(events[1].entity, player);
  EXPECT_FALSE(events[1].user_id.has_value());
}

TEST(NetworkConnectionsQuit, CloseThenEndOfChannelDropsTheConnection) {
  ConnectionsFixture f;
  f.set_up();
  auto [e, client] = f.admitted();
  f.make_player(e, "Cy", false);
  client.send(InboundEvent::close("bye"));
  client.inbound.reset();
  MemoryLogCapture log;
  f.tick();
  EXPECT_TRUE(log.contains("Broken client connection, addr: Some(\"10.0.0.7\")"));
  EXPECT_FALSE(f.network(e).connection.has_value());
  // The end of the channel keeps the close's countdown.
  ASSERT_TRUE(f.world.fetch<DelayedDisconnects>().entries.contains(e));
  EXPECT_GT(f.world.fetch<DelayedDisconnects>().entries.at(e), 59.0);
}

// A transport that ends without a close must still make its client leave.
TEST(NetworkConnectionsQuit, ConnectionEndingWithoutCloseStillQuits) {
  struct Case {
    const char* what;
    bool player;
    bool broken_event;  // else the transport drops its end of the channel
    bool alive_after_tick;
  };
  const Case cases[] = {
      {"spectator, Broken", false, true, false},
      {"spectator, channel dropped", false, false, false},
      {"player with a session, Broken", true, true, true},
      {"player with a session, channel dropped", true, false, true},
  };
  for (const Case& c : cases) {
    ConnectionsFixture f;
    f.set_up();
    auto [e, client] = f.admitted(std::nullopt);
    if (c.player) f.make_player(e, "Di", true);
    MemoryLogCapture log;
    if (c.broken_event) {
      client.send(InboundEvent::broken());
    } else {
      client.inbound.reset();
    }
    f.tick();
    EXPECT_TRUE(log.contains("Broken client connection, addr: None")) << c.what;
    EXPECT_EQ(f.world.is_alive(e), c.alive_after_tick) << c.what;
    if (c.alive_after_tick) {
      EXPECT_TRUE(f.world.fetch<DelayedDisconnects>().entries.contains(e)) << c.what;
      f.tick(61.0);
      EXPECT_FALSE(f.world.is_alive(e)) << c.what;
    }
    EXPECT_EQ(f.info->client_count.load(), 0u) << c.what;
  }
}

TEST(NetworkConnectionsQuit, DelayEntriesOfDeadEntitiesArePurged) {
  ConnectionsFixture f;
  f.set_up();
  auto [e, client] = f.admitted();
  f.make_player(e, "Ed", true);
  client.send(InboundEvent::close("bye"));
  f.tick();
  ASSERT_TRUE(f.world.fetch<DelayedDisconnects>().entries.contains(e));
  f.world.delete_entity(e);  // removed by some other system
  f.world.maintain();
  f.tick();
  EXPECT_TRUE(f.world.fetch<DelayedDisconnects>().entries.empty());
}

TEST(NetworkConnectionsQuit, CountersNeverWrapAndAPlayerCountsOnce) {
  ConnectionsFixture f;
  f.set_up();
  auto [uncounted, c1] = f.admitted();
  auto [counted, c2] = f.admitted();
  f.make_player(uncounted, "Fay", false);  // a player record that was never counted
  f.make_player(counted, "Gus", true);
  f.info->client_count = 1;  // one fewer than there are clients
  f.info->player_count = 2;
  c1.send(InboundEvent::broken());
  c2.send(InboundEvent::broken());
  f.tick(61.0);
  EXPECT_FALSE(f.world.is_alive(uncounted));
  EXPECT_FALSE(f.world.is_alive(counted));
  EXPECT_EQ(f.info->client_count.load(), 0u);
  EXPECT_EQ(f.info->player_count.load(), 1u) << "only the counted player lowers the count";

  auto [last, c3] = f.admitted();
  f.make_player(last, "Hal", true);
  f.info->player_count = 0;
  c3.send(InboundEvent::broken());
  f.tick(61.0);
  EXPECT_FALSE(f.world.is_alive(last));
  EXPECT_EQ(f.info->player_count.load(), 0u);
  EXPECT_EQ(f.info->client_count.load(), 0u);
}

TEST(NetworkConnectionsRequests, RefusedRequestsSetANewRecordOnlyWhenHigher) {
  ConnectionsFixture f;
  f.set_up();
  auto [e, client] = f.admitted();
  RequestWindow& auth = f.network(e).request_limits.auth;
  const double now = f.world.fetch<core::gameworld::Time>().total;
  for (int i = 0; i < 4; ++i) EXPECT_TRUE(auth.admit(now)) << i;
  EXPECT_FALSE(auth.admit(now)) << "the fifth within 60 s is refused";
  MemoryLogCapture log;
  f.tick();
  EXPECT_EQ(f.system.request_record(), 1u);
  EXPECT_TRUE(log.contains(
      "New rate limit record: RateLimitStats { auth: 1, take_inbox_entries: 0, input_shop_requests: 0 }"));
  EXPECT_FALSE(auth.admit(f.world.fetch<core::gameworld::Time>().total));
  MemoryLogCapture quiet;
  f.tick();
  EXPECT_FALSE(quiet.contains("New rate limit record"));  // 1 again is no record
  f.tick(60.0);  // the expiries have passed: the window admits again
  EXPECT_TRUE(auth.admit(f.world.fetch<core::gameworld::Time>().total));
}

}  // namespace inbound_cases
}  // namespace velmoran::modules::network::testing
